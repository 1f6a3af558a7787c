#pragma once
// The browser pane on Qt WebEngine: one QWebEngineView showing one WebPage (the page's
// policy lives there), built on the program's persistent profile, inside a plain
// container widget. The pane adapts the view and the page to the pane interface and holds
// their lifetime; its print job, its Ctrl+wheel zoom, its context menu, its download gate and
// the profile's download router are rooms of their own.
//
// Lifetimes: the profile and the prompts are not owned and must outlive the pane.
// The pane deletes its page (in release() or its destructor) while the profile still
// exists, which is what Qt WebEngine requires of every page.
//
// release() deletes the view along with its page: a view left without a page makes
// itself a new one (with a renderer) as soon as it is shown again. The container stays,
// so widget() is the same, valid widget for the pane's whole life.
#include "platform/browserpane.h"

#include <QPointer>

class DownloadGate;
class EnginePrompts;
class PrintJob;
class QWebEngineFindTextResult;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class WebPage;
class WheelZoom;

class WebEnginePane : public BrowserPane {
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
    bool hasDocument() const override;
    bool isLoading() const override { return loading_; }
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

    // For the profile's download router: the prompts to ask where to save; whether the page
    // may ask for a download now (engine/downloadgate.h); whether the downloadRequested
    // handlers let it go ahead; an accepted download to announce; a refused one to tell.
    EnginePrompts* prompts() const { return prompts_; }
    bool passDownloadGate();
    bool allowsDownload();
    void acceptDownload(DownloadItem* item);
    void refuseDownload(const QString& text);

private:
    void connectPage();
    void triggerPageAction(int action);
    void handlePageLoadStarted();
    void handlePageLoadFinished();
    void handlePageLoadingChanged(const QWebEngineLoadingInfo& info);
    void handlePageFindTextFinished(const QWebEngineFindTextResult& result);
    void handlePageRenderProcessTerminated(int terminationStatus);

    EnginePrompts* const prompts_;
    QPointer<QWidget> container_;
    QPointer<QWebEngineView> view_;
    QPointer<WebPage> page_;
    PrintJob* const printJob_;
    WheelZoom* const wheelZoom_;
    DownloadGate* const downloadGate_;
    bool hasDocument_ = false;
    bool loading_ = false;
    QString lastFindText_;
    qreal zoom_ = 1.0;
};
