#pragma once
// A POST with a form-encoded body, as WebKitGTK can send one: it has no call for a request
// with a body, so the pane shows a blank document of the action's own origin (the service
// pane's post then comes from the service's site, and its cookies go along whatever their
// SameSite) and submits a form from it by script, in a script world of the program's own.
// The blank document never enters the back-forward list, so Back from the answer returns to
// the page before the post.
//
// The body is read as a form reads it: "&"-separated fields, each a name, "=" and a value,
// "+" a space and %XX a byte, the bytes Windows-1252. The form sends them back in
// Windows-1252 as application/x-www-form-urlencoded: a body spelt as a form spells it (as
// account/formpost.h writes every body) arrives byte for byte. A body spelt otherwise
// arrives as the same fields in the form's spelling ("%41" as "A", a field without "=" with
// one), and a line break inside a value goes as CR LF, as from any form.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

typedef struct _GError GError;
typedef struct _WebKitWebView WebKitWebView;

class FormPost : public QObject {
    Q_OBJECT
public:
    using Fields = QList<QPair<QString, QString>>;

    using QObject::QObject;

    static Fields fieldsOf(const QByteArray& body);
    // The script that submits the fields to action from the document at blankUri, and only
    // from there: it answers true when it submitted, false in any other document.
    static QString submitScript(const QUrl& action, const Fields& fields, const QUrl& blankUri);

    // Starts the post in view: the blank document first, the form once it has loaded. A post
    // under way is dropped.
    void start(WebKitWebView* view, const QUrl& action, const QByteArray& body);
    // The user's Stop: the post is dropped before its form goes, and once the form has gone
    // its load is stopped as it starts. The pane stops the view's load itself.
    void stop();
    // Another load takes the view: the post is forgotten.
    void abandon();
    // While true, the view's loads are the post's own preparation: the blank document is no
    // page of the user's.
    bool isPreparing() const { return phase_ != Phase::Idle; }

    // The pane reports the view's load events while the post is preparing.
    void handleLoadStarted(WebKitWebView* view);
    void handleLoadFinished(WebKitWebView* view);

Q_SIGNALS:
    // The form could not be submitted: the post ends here.
    void failed();

private:
    // Blank: the blank document is loading. Submitting: the script went to it, and once it
    // answered (submitted_) the next load is the form's. Stopped: the form went, and its
    // load is to be stopped when it starts.
    enum class Phase { Idle, Blank, Submitting, Stopped };
    void submit(WebKitWebView* view);
    void runScript(WebKitWebView* view);
    void handleScriptAnswered(WebKitWebView* view, bool submitted, const GError* error);

    Phase phase_ = Phase::Idle;
    QUrl action_;
    Fields fields_;
    QUrl blankUri_;
    quint64 serial_ = 0;
    bool submitted_ = false;
    bool finishedSinceSubmit_ = false;
    bool startedSinceSubmit_ = false;
    int unansweredAsks_ = 0;
};
