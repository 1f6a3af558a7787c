#pragma once
// The prompts a user sees: the print dialog, a file dialog, a login dialog, a question box.
#include "platform/prompts.h"

class DialogPrompts : public EnginePrompts {
public:
    std::unique_ptr<QPrinter> askPrinter(QWidget* parent) override;
    QString askSavePath(QWidget* parent, const QString& suggestedPath) override;
    bool askCredentials(QWidget* parent, const QUrl& url, const QString& realm,
                        const QString& proxyHost, QString* user, QString* password) override;
    bool askCertificateException(QWidget* parent, const QUrl& url,
                                 const QString& description) override;
};
