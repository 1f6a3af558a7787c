#pragma once
// A browser pane for tests: records every call in order and raises the page events
// on request, as the engine would. It reads and refuses addresses as the real pane does
// and keeps to the same contract (tests/support/panecontract.h).
#include "platform/browserpane.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class FakePane : public BrowserPane {
    Q_OBJECT
public:
    struct Navigate2Call {
        QString url;
        qint16 flags = 0;
        QString targetFrameName;
        QByteArray postData;
        QString headers;
        // False when the pane refused the post: nothing was sent.
        bool sent = true;
    };

    explicit FakePane(QObject* parent = nullptr);
    ~FakePane() override;

    QWidget* widget() override;
    Status Navigate(const QString& address) override;
    Status Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                     const QByteArray& postData, const QString& headers) override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    void PrintWithPrompt() override;
    bool hasDocument() const override { return hasDocument_; }
    QString LocationURL() const override { return location_; }
    void release() override;
    void findText(const QString& text, bool backward) override;
    void stopFinding() override;
    qreal zoomFactor() const override { return zoom_; }
    void setZoomFactor(qreal factor) override { zoom_ = factor; }
    void reservePageTop(int height) override { reservedTop_ = height; }

    // Every call as text, in order: "Navigate(<address>)", "Navigate2(<url>)", "GoBack",
    // "GoForward", "Stop", "Refresh", "PrintWithPrompt", "release", "findText(<text>)",
    // "findText(<text>, backward)", "stopFinding". Refused navigations
    // are recorded too.
    QStringList calls;
    QList<Navigate2Call> navigate2Calls;
    // Navigate and Navigate2 fail with errors::NavigateRefused while this is set, whatever
    // the address.
    bool refuseNavigation = false;
    // Print jobs started: PrintWithPrompt with a document to print.
    int printJobs = 0;

    void setLocationURL(const QString& url) { location_ = url; }
    void setHasDocument(bool has) { hasDocument_ = has; }
    bool released() const { return released_; }
    // The room at the top that the page gave up, by reservePageTop.
    int reservedTop() const { return reservedTop_; }
    bool loading() const { return loading_; }
    // The renderer died: the shown document is gone until Refresh brings it back, and
    // RendererGone says so.
    void crashRenderer()
    {
        hasDocument_ = false;
        emit RendererGone();
    }
    void clearCalls();

    void fireStatusTextChange(const QString& text);
    // A load runs from DownloadBegin to DownloadComplete; Stop meanwhile ends it with
    // DownloadComplete and no DocumentComplete.
    void fireDownloadBegin();
    void fireDownloadComplete();
    // Returns the Cancel a handler left.
    bool fireFileDownload();
    // A top-level event also moves LocationURL (and, for DocumentComplete, gives the pane
    // a document); a frame's event leaves both as they are.
    void fireNavigateComplete2(const QString& url, bool topLevel = true);
    void fireDocumentComplete(const QString& url, bool topLevel = true);
    // A whole top-level page load in the engine's order: DownloadBegin, NavigateComplete2,
    // DownloadComplete, DocumentComplete.
    void fireLoad(const QString& url);
    void fireFindTextFinished(int activeMatch, int numberOfMatches);
    void fireDownloadAccepted(DownloadItem* item);
    void fireRendererGone();

private:
    QPointer<QWidget> widget_;
    QString location_;
    bool hasDocument_ = false;
    bool released_ = false;
    bool loading_ = false;
    qreal zoom_ = 1.0;
    int reservedTop_ = 0;
};
