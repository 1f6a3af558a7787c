#pragma once
// A pane's page and what it allows:
// - new windows: only one the user asked for (a click, a key) is passed on (windowRequested)
//   for the pane to open, with the page's own request; one a script opens by itself is
//   dropped, as a popup blocker drops it;
// - a window's first page that a redirect takes off the service's site (followWindowLoad)
//   leaves the view at that redirect (windowLeftSite), for the pane that takes such pages;
// - a certificate error within the service's site (its registrable domain: the service
//   host, its parent and every host under it, where its cookies may go) is never
//   overridable, so nothing of the account goes over such a connection; elsewhere the user
//   is asked, and the answer is No unless the user says otherwise;
// - sites and proxies that ask for a password get the credentials prompt.
// - a response the view cannot show becomes a download, as an attachment does
//   (webkit/downloadrouter.h).
// Questions go to the prompts one at a time, from the event loop, never from inside the
// engine's signal.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class EnginePrompts;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitAuthenticationRequest WebKitAuthenticationRequest;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitURIRequest WebKitURIRequest;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GTlsCertificate GTlsCertificate;

class PagePolicy : public QObject {
    Q_OBJECT
public:
    // The prompts are not owned and must outlive the policy; promptParent names the window
    // the prompts are modal to at the time they open.
    PagePolicy(EnginePrompts* prompts, std::function<GtkWindow*()> promptParent,
               QObject* parent = nullptr);
    ~PagePolicy() override;

    void attach(WebKitWebView* view);
    // Questions not yet asked are dropped.
    void detach();
    // The host of the service home address. Empty (the default): every host is asked about.
    void setServiceHost(const QString& host);
    // Whether the url lies within the service's site (false without a service host).
    bool isServiceSite(const QUrl& url) const;
    // The view now loads a new window's first page: until that page commits, a redirect off
    // the service's site leaves the view (windowLeftSite).
    void followWindowLoad();

Q_SIGNALS:
    // The user asked for a new window: the request to load. Direct connections only.
    void windowRequested(WebKitURIRequest* request);
    // The window's first page goes off the service's site: the request the redirect makes,
    // which the view does not follow. Direct connections only.
    void windowLeftSite(WebKitURIRequest* request);
    // The load under way failed on a certificate, and the user is being asked about it:
    // the load goes on after the answer (certificateAnswered).
    void certificateQuestionPending();
    // The user's answer; when accepted, the certificate is allowed for url's host.
    void certificateAnswered(const QUrl& url, bool accepted, const QString& description);

private:
    struct Question;
    bool handleViewDecidePolicy(WebKitPolicyDecision* decision, int type);
    bool handleViewLoadFailedWithTlsErrors(const char* failingUri, GTlsCertificate* certificate,
                                           unsigned errors);
    bool handleViewAuthenticate(WebKitAuthenticationRequest* request);
    void ask(Question* question);
    void askNext();
    void askCertificate(const Question& question);
    void askCredentials(const Question& question);

    EnginePrompts* const prompts_;
    const std::function<GtkWindow*()> promptParent_;
    WebKitWebView* view_ = nullptr;
    QString serviceDomain_;
    bool followingWindow_ = false;
    QList<Question*> questions_;
    bool asking_ = false;
};
