#pragma once
// The questions a browser pane asks its user, behind one interface so that engine
// tests never block on a modal dialog.
#include <QString>
#include <QUrl>
#include <memory>

class QPrinter;
class QWidget;

class EnginePrompts {
public:
    virtual ~EnginePrompts() = default;
    // A printer to print on, or null when the user cancelled.
    virtual std::unique_ptr<QPrinter> askPrinter(QWidget* parent) = 0;
    // Where to save a download; the empty text cancels it.
    virtual QString askSavePath(QWidget* parent, const QString& suggestedPath) = 0;
    // HTTP authentication for url or, when proxyHost is not empty, for the proxy of that
    // name on the way to url; false cancels.
    virtual bool askCredentials(QWidget* parent, const QUrl& url, const QString& realm,
                                const QString& proxyHost, QString* user, QString* password) = 0;
    // Go on past a certificate error? Never answered yes without the user.
    virtual bool askCertificateException(QWidget* parent, const QUrl& url,
                                         const QString& description) = 0;
};
