#pragma once
// A browser pane for tests: records every call in order and raises the page events on
// request, as the engine would. It keeps to the same contract as the real pane
// (support/panecontract.h). Its widget is a plain GTK widget that takes the keyboard, made
// only when asked for, so the handlers' unit tests need no display.
#include "platform/browserpane.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class FakePane : public BrowserPane {
    Q_OBJECT
public:
    struct Post {
        QUrl url;
        QByteArray body;
        HeaderList headers;
    };

    explicit FakePane(QObject* parent = nullptr);
    ~FakePane() override;

    GtkWidget* widget() override;
    void load(const QUrl& url) override;
    void post(const QUrl& url, const QByteArray& body, const HeaderList& headers) override;
    QUrl url() const override { return url_; }
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    void PrintWithPrompt() override;
    bool isPrinting() const override { return printing_; }
    void cancelPrint() override;
    bool hasDocument() const override { return hasDocument_; }
    bool isLoading() const override { return loading_; }
    void release() override;
    // With a widget in a window, the window's keyboard focus; otherwise what focusPage and
    // setPageFocus last said.
    bool hasPageFocus() const override;
    void focusPage() override;
    void findText(const QString& text, bool backward) override;
    void stopFinding() override;
    qreal zoomFactor() const override { return zoom_; }
    void setZoomFactor(qreal factor) override { zoom_ = factor; }
    void openWindowsOffSiteIn(BrowserPane* other) override { offSiteWindows_ = other; }

    // Every call as text, in order: "load(<url>)" (of a web address: others load nothing, as
    // in the real pane), "post(<url>)" (both fully encoded),
    // "GoBack", "GoForward", "Stop", "Refresh", "PrintWithPrompt", "cancelPrint", "release",
    // "findText(<text>)", "findText(<text>, backward)", "stopFinding".
    QStringList calls;
    QList<Post> posts;
    // Print jobs started: PrintWithPrompt with a document to print.
    int printJobs = 0;
    // A print under way: until firePrintFinished, cancelPrint or release.
    void setPrinting(bool printing) { printing_ = printing; }
    void firePrintFinished(const QString& notPrinted = {});

    void setUrl(const QUrl& url) { url_ = url; }
    void setHasDocument(bool has) { hasDocument_ = has; }
    void setPageFocus(bool focus) { pageFocus_ = focus; }
    bool released() const { return released_; }
    // Where new windows to addresses outside the service's site go, when set.
    BrowserPane* offSiteWindows() const { return offSiteWindows_; }
    bool hasWidget() const { return widget_ != nullptr; }
    void clearCalls();

    void fireLinkHovered(const QString& url);
    // A load runs from loadStarted to loadFinished; Stop meanwhile ends it with
    // loadFinished and no documentLoaded.
    void fireLoadStarted();
    void fireLoadFinished();
    // Whether the handlers let the download go ahead.
    bool fireDownloadRequested();
    // A top-level event also moves url() (and, for documentLoaded, gives the pane a
    // document); a frame's event leaves both as they are.
    void fireUrlChanged(const QString& url, bool topLevel = true);
    void fireDocumentLoaded(const QString& url, bool topLevel = true);
    // A whole top-level page load in the engine's order: loadStarted, urlChanged,
    // loadFinished, documentLoaded.
    void fireLoad(const QString& url);
    void fireFindTextFinished(int activeMatch, int numberOfMatches);
    void fireDownloadAccepted(DownloadItem* item);
    void fireDownloadRefused(const QString& text);
    // The renderer died: the shown document is gone until Refresh brings it back.
    void fireRendererGone();
    void fireWindowArrived() { Q_EMIT windowArrived(); }
    // The page's context menu opens on linkUrl (empty: not on a link); the entries the
    // handlers added.
    QList<PaneContextMenu::Entry> fireContextMenuRequested(const QUrl& linkUrl);

private:
    GtkWidget* widget_ = nullptr;
    QUrl url_;
    bool hasDocument_ = false;
    bool released_ = false;
    bool loading_ = false;
    bool printing_ = false;
    bool pageFocus_ = false;
    qreal zoom_ = 1.0;
    QPointer<BrowserPane> offSiteWindows_;
};
