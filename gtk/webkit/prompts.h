#pragma once
// The questions a browser pane asks its user, behind one interface so that engine tests
// never block on a modal dialog. Each prompt is modal to parent, the main window, which
// outlives the panes' views; parent may be null.
#include <QString>
#include <QUrl>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitPrintOperation WebKitPrintOperation;

class EnginePrompts {
public:
    virtual ~EnginePrompts() = default;
    // Where to save a download; the empty text cancels it.
    virtual QString askSavePath(GtkWindow* parent, const QString& suggestedPath) = 0;
    // HTTP authentication for url or, when proxyHost is not empty, for the proxy of that
    // name on the way to url; false cancels.
    virtual bool askCredentials(GtkWindow* parent, const QUrl& url, const QString& realm,
                                const QString& proxyHost, QString* user, QString* password) = 0;
    // Go on past a certificate error? Never answered yes without the user.
    virtual bool askCertificateException(GtkWindow* parent, const QUrl& url,
                                         const QString& description) = 0;
    // How to print the operation's page (webkit/printdialog.h): the answer goes into the
    // operation's print settings and page setup; true when the user chose to print. It
    // never starts the operation: the print job does, once it knows the view is still there.
    virtual bool askPrint(GtkWindow* parent, WebKitPrintOperation* operation) = 0;
};
