#pragma once
// Engine prompts for tests: every question is answered no, no dialog ever opens.
#include "platform/prompts.h"

#include <QPrinter>

class NoPrompts : public EnginePrompts {
public:
    std::unique_ptr<QPrinter> askPrinter(QWidget*) override { return nullptr; }
    QString askSavePath(QWidget*, const QString&) override { return {}; }
    bool askCredentials(QWidget*, const QUrl&, const QString&, const QString&, QString*,
                        QString*) override
    {
        return false;
    }
    bool askCertificateException(QWidget*, const QUrl&, const QString&) override { return false; }
};
