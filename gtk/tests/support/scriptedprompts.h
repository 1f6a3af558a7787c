#pragma once
// Engine prompts for tests: every question is answered from the test's script and recorded,
// and no dialog ever opens. With nothing scripted, every answer is no.
#include "webkit/prompts.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <tuple>

class ScriptedPrompts : public EnginePrompts {
public:
    QString savePath;
    // One answer per question, in order; when they run out the user cancels.
    QList<QPair<QString, QString>> credentials;
    bool acceptsCertificate = false;
    // What askPrint does with the operation; unset: the user cancels.
    std::function<bool(WebKitPrintOperation*)> print;

    QStringList suggestedPaths;
    // "<proxy host>|<realm>|<address>", one a question.
    QStringList credentialQuestions;
    QList<QUrl> certificateUrls;
    int printsAsked = 0;
    // The window each question was modal to, in order.
    QList<GtkWindow*> parents;

    QString askSavePath(GtkWindow* parent, const QString& suggestedPath) override
    {
        parents.append(parent);
        suggestedPaths.append(suggestedPath);
        return savePath;
    }
    bool askCredentials(GtkWindow* parent, const QUrl& url, const QString& realm,
                        const QString& proxyHost, QString* user, QString* password) override
    {
        parents.append(parent);
        credentialQuestions.append(proxyHost + u'|' + realm + u'|' + url.toString());
        if (credentials.isEmpty())
            return false;
        std::tie(*user, *password) = credentials.takeFirst();
        return true;
    }
    bool askCertificateException(GtkWindow* parent, const QUrl& url, const QString&) override
    {
        parents.append(parent);
        certificateUrls.append(url);
        return acceptsCertificate;
    }
    bool askPrint(GtkWindow* parent, WebKitPrintOperation* operation) override
    {
        parents.append(parent);
        ++printsAsked;
        return print ? print(operation) : false;
    }
};
