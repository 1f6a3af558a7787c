#pragma once
// The prompts a user sees: the print dialog (webkit/printdialog.h), a file dialog that asks
// before it replaces a file, a login dialog, and the certificate question, which defaults to
// No. Each is modal to the window it is given and works from the keyboard.
#include "webkit/prompts.h"

class DialogPrompts : public EnginePrompts {
public:
    QString askSavePath(GtkWindow* parent, const QString& suggestedPath) override;
    bool askCredentials(GtkWindow* parent, const QUrl& url, const QString& realm,
                        const QString& proxyHost, QString* user, QString* password) override;
    bool askCertificateException(GtkWindow* parent, const QUrl& url,
                                 const QString& description) override;
    bool askPrint(GtkWindow* parent, WebKitPrintOperation* operation) override;
};
