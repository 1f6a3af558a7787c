#pragma once
// The browser pane on Qt WebEngine: one QWebEngineView and its page, built on the
// program's persistent profile, inside a plain container widget.
//
// Lifetimes: the profile and the prompts are not owned and must outlive the pane.
// The pane deletes its page (in release() or its destructor) while the profile still
// exists, which is what Qt WebEngine requires of every page.
//
// Safety: only a new window the user asked for (a click, a key) opens, in this pane, as
// the page-started navigation it is; a certificate error on the service's own host is
// never overridable, so nothing of the account goes over such a connection.
//
// release() deletes the view along with its page: a view left without a page makes
// itself a new one (with a renderer) as soon as it is shown again. The container stays,
// so widget() is the same, valid widget for the pane's whole life.
#include "platform/browserpane.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <memory>

class EngineDownload;
class EnginePrompts;
class QAuthenticator;
class QPrinter;
class QUrl;
class QWebEngineCertificateError;
class QWebEngineDownloadRequest;
class QWebEngineFindTextResult;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// "Name: value" lines, separated by CR LF; empty and nameless lines are skipped and
// the text around the colon is trimmed.
HeaderList parseHeaderLines(const QString& headers);

class WebEnginePane : public BrowserPane {
    Q_OBJECT
public:
    WebEnginePane(QWebEngineProfile* profile, EnginePrompts* prompts, QWidget* parentWidget,
                  QObject* parent = nullptr);
    ~WebEnginePane() override;

    QWidget* widget() override;

    Status Navigate(const QString& address) override;
    Status Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                     const QByteArray& postData, const QString& headers) override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    void PrintWithPrompt() override;
    bool hasDocument() const override;
    QString LocationURL() const override;
    void release() override;
    void findText(const QString& text, bool backward) override;
    void stopFinding() override;
    qreal zoomFactor() const override;
    void setZoomFactor(qreal factor) override;
    void reservePageTop(int height) override;

    // The pane's own view and page, or null after release().
    QWebEngineView* view() const;
    QWebEnginePage* page() const;
    // The host of the service home address: a certificate error there is refused with
    // no prompt. Empty (the default): every host is asked about.
    void setServiceHost(const QString& host);
    // Called by the profile's one download handler for a download this pane's page started.
    void handleDownloadRequest(QWebEngineDownloadRequest* request);

private:
    void connectPage();
    void handlePageLoadStarted();
    void handlePageLoadFinished(bool ok);
    void handlePageLoadingChanged(const QWebEngineLoadingInfo& info);
    void handlePageUrlChanged(const QUrl& url);
    void handlePageLinkHovered(const QString& url);
    void handlePageNewWindowRequested(QWebEngineNewWindowRequest& request);
    void handlePageAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator);
    void handlePageProxyAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator,
                                               const QString& proxyHost);
    void askCredentials(const QUrl& url, QAuthenticator* authenticator, const QString& proxyHost);
    void handlePageCertificateError(const QWebEngineCertificateError& error);
    void handlePageRenderProcessTerminated(int terminationStatus);
    void handleViewPrintFinished(bool success);
    void handlePagePdfPrintingFinished(const QString& filePath, bool success);
    void handlePageFindTextFinished(const QWebEngineFindTextResult& result);
    bool refetchDownload(EngineDownload* item);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchWheel();
    QString suggestedSavePath(const QWebEngineDownloadRequest* request) const;

    QWebEngineProfile* const profile_;
    EnginePrompts* const prompts_;
    QPointer<QWidget> container_;
    QPointer<QWebEngineView> view_;
    QPointer<QWebEnginePage> page_;
    // The print job's printer lives until the view reports printFinished.
    std::unique_ptr<QPrinter> printer_;
    bool printBusy_ = false;
    bool hasDocument_ = false;
    QString lastFindText_;
    qreal zoom_ = 1.0;
    // Failed downloads the user retried, waiting for the engine's new request.
    QList<QPointer<EngineDownload>> retries_;
    QString serviceHost_;
};
