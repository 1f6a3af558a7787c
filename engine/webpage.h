#pragma once
// A pane's page and what it allows. Only a new window the user asked for (a click, a key)
// is passed on (windowRequested) for the pane to open, as the page-started navigation it
// is; one that a script opens by itself is dropped, as a popup blocker drops it. A certificate
// error within the service's site (its registrable domain: the service host, its parent and every
// host under it, where its cookies may go) is never overridable, so nothing of the account goes
// over such a connection; elsewhere the user is asked. Sites and proxies that ask for a password
// get the prompt.
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWebEnginePage>

class EnginePrompts;
class RequestWatch;
class QAuthenticator;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;

class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // The prompts are not owned and must outlive the page.
    WebPage(QWebEngineProfile* profile, EnginePrompts* prompts, QObject* parent = nullptr);

    // The host of the service home address. Empty (the default): every host is asked about.
    void setServiceHost(const QString& host);
    // Whether the url lies within the service's site (false without a service host).
    bool isServiceSite(const QUrl& url) const;
    // Find in the page, case-insensitive; the empty text ends finding. Typing finds as it
    // goes, each letter a new search, and the engine still answers the searches it dropped
    // for a newer one, with no matches: only the newest search answers, with found().
    void find(const QString& text, bool backward);
    // A page or an error page is shown, and its renderer still runs.
    bool hasDocument() const { return hasDocument_; }
    // From loadStarted until loadFinished, or until the renderer ends.
    bool isLoading() const { return loading_; }
    // How long ago the last load ended (or the page was made).
    qint64 msSinceLoadEnded() const { return loadEnded_.elapsed(); }
    // A download the page asked for by itself (a link to save, a script) may still reach the
    // profile's router, which asks the request for its page: the page must not go meanwhile.
    // A download whose server never answers, or that a redirect renamed, keeps it waiting.
    bool awaitsDownload() const { return !downloadsAsked_.isEmpty(); }
    // A download of this page has reached the router.
    void downloadArrived(const QUrl& url);
    // The program itself fetches url in this page (a retried download).
    void expectRequest(const QUrl& url);
    // The page took over a new window's web contents (openIn): it watches their requests.
    void watchRequests();
    // A window opened on the service's site: windowLandedOffSite() tells when its opening
    // navigation, or a redirect after it (the server's or the page's), leaves that site. The
    // watch ends there, or with the first navigation of another kind (a link, Back).
    void watchWindowLanding();
    static bool isDocumentShown(const QWebEngineLoadingInfo& info);

signals:
    // The user asked for a new window: open it before the signal returns (openIn), or it is
    // dropped.
    void windowRequested(QWebEngineNewWindowRequest& request);
    // The page goes to a new place (not Back, Forward or Reload): what lay ahead of it in
    // its history is gone.
    void newPlaceRequested();
    // activeMatch counts from 1; both are 0 when the text is not on the page.
    void found(int activeMatch, int numberOfMatches);
    void windowLandedOffSite();
    // A download the page asked for has arrived.
    void downloadsAskedChanged();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void handleLoadingChanged(const QWebEngineLoadingInfo& info);
    void handleLoadEnded();
    void handleTopLevelRequest(const QUrl& url);
    void followWindowLanding(const QUrl& url, NavigationType type);
    void handleNewWindowRequested(QWebEngineNewWindowRequest& request);
    void handleAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator);
    void handleProxyAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator,
                                           const QString& proxyHost);
    void askCredentials(const QUrl& url, QAuthenticator* authenticator, const QString& proxyHost);
    void handleCertificateError(const QWebEngineCertificateError& error);
    QWidget* promptParent() const;

    EnginePrompts* const prompts_;
    QString serviceDomain_;
    bool hasDocument_ = false;
    bool loading_ = false;
    QElapsedTimer loadEnded_;
    // Top-level requests of the page's navigations (and the program's fetches) still to come,
    // and those the page made besides them: its downloads.
    QList<QUrl> expected_;
    QList<QUrl> downloadsAsked_;
    RequestWatch* const requestWatch_;
    enum class Landing { None, Opening, Redirects } landing_ = Landing::None;
    quint64 search_ = 0;
};
