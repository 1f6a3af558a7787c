#pragma once
// A browser pane for tests: records every call in order and raises the page events
// on request, as the engine would.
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

    // Every call as text, in order: "Navigate(<address>)", "Navigate2(<url>)", "GoBack",
    // "GoForward", "Stop", "Refresh", "PrintWithPrompt", "release". Refused navigations
    // are recorded too.
    QStringList calls;
    QList<Navigate2Call> navigate2Calls;
    // Navigate and Navigate2 fail with errors::NavigateRefused while this is set.
    bool refuseNavigation = false;

    void setLocationURL(const QString& url) { location_ = url; }
    void setHasDocument(bool has) { hasDocument_ = has; }
    bool released() const { return released_; }
    void clearCalls();

    void fireStatusTextChange(const QString& text);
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
    void fireRendererGone();

private:
    QPointer<QWidget> widget_;
    QString location_;
    bool hasDocument_ = false;
    bool released_ = false;
};
