#pragma once
// The browser pane on Qt WebEngine: one QWebEngineView showing one WebPage at a time (the
// page's policy lives there), built on the program's persistent profile, inside a plain
// container widget. The pane adapts the view and its pages to the pane interface and holds
// their lifetime; its print job, its Ctrl+wheel zoom, its context menu, its download gate and
// the profile's download router are rooms of their own.
//
// A new window the user opens gets a page of its own, shown in place of the page that
// opened it, which is kept (frozen, its state and form fields whole) so that Back returns
// to it and Forward comes back. A few such earlier pages are kept; the oldest goes first.
// New windows from a pane that sends them elsewhere (the service pane, for addresses
// outside the service's site) open in that other pane, and so does one that opened here and
// landed outside the site (a redirect).
//
// Lifetimes: the profile and the prompts are not owned and must outlive the pane.
// The pane deletes its pages (in release() or its destructor) while the profile still
// exists, which is what Qt WebEngine requires of every page; pages dropped from Back and
// Forward go earlier, once nothing can reach them (engine/retiredpages.h).
//
// release() deletes the view along with its pages: a view left without a page makes
// itself a new one (with a renderer) as soon as it is shown again. The container stays,
// so widget() is the same, valid widget for the pane's whole life.
#include "engine/downloadrouter.h"
#include "engine/pagestack.h"

#include <QPointer>

class DownloadGate;
class EnginePrompts;
class PrintJob;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebPage;
class WheelZoom;

class WebEnginePane : public DownloadHost {
    Q_OBJECT
public:
    WebEnginePane(QWebEngineProfile* profile, EnginePrompts* prompts, QWidget* parentWidget,
                  QObject* parent = nullptr);
    ~WebEnginePane() override;

    QWidget* widget() override;
    void load(const QUrl& url) override;
    void post(const QUrl& url, const QByteArray& body, const HeaderList& headers) override;
    QUrl url() const override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    void PrintWithPrompt() override;
    bool isPrinting() const override;
    void cancelPrint() override;
    bool hasDocument() const override;
    bool isLoading() const override;
    void release() override;
    void findText(const QString& text, bool backward) override;
    void stopFinding() override;
    qreal zoomFactor() const override;
    void setZoomFactor(qreal factor) override;
    void reservePageTop(int height) override;
    void openWindowsOffSiteIn(BrowserPane* other) override;

    // The pane's own view and shown page, or null after release().
    QWebEngineView* view() const;
    QWebEnginePage* page() const override;
    // The pages kept for Back and Forward, the shown one among them.
    int pageCount() const;
    bool holdsPage(const QWebEnginePage* page) const override;
    // The host of the service home address: a certificate error within its site is refused
    // with no prompt. Empty (the default): every host is asked about.
    void setServiceHost(const QString& host);

    // For the profile's download router.
    EnginePrompts* prompts() const override { return prompts_; }
    bool passDownloadGate() override;
    bool allowsDownload() override;
    void acceptDownload(DownloadItem* item) override;
    void refuseDownload(const QString& text) override;

private:
    WebPage* makePage();
    void show(WebPage* page);
    bool showBeside(int step);
    void showKept(WebPage* page);
    void openWindowHere(WebPage* page);
    void triggerPageAction(int action);
    void handlePageWindowRequested(QWebEngineNewWindowRequest& request);
    void handlePageWindowLandedOffSite(WebPage* page);
    void handlePageLoadStarted();
    void handlePageLoadFinished();
    void handlePageLoadingChanged(const QWebEngineLoadingInfo& info);
    void handlePageRenderProcessTerminated(int terminationStatus);

    QWebEngineProfile* const profile_;
    EnginePrompts* const prompts_;
    QPointer<QWidget> container_;
    QPointer<QWebEngineView> view_;
    // The pages in the order the user went through them; page_ is the one shown.
    PageStack pages_;
    QPointer<WebPage> page_;
    PrintJob* const printJob_;
    WheelZoom* const wheelZoom_;
    DownloadGate* const downloadGate_;
    QPointer<WebEnginePane> offSiteWindows_;
    QString serviceHost_;
    qreal zoom_ = 1.0;
    // A print was given up while the engine made its PDF: the page is never stopped after.
    bool printGivenUp_ = false;
};
