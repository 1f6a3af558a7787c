#pragma once
// Downloads belong to the profile, not to a page: the profile's one router takes every
// download request, finds the pane whose page started it and lets that pane's user decide
// (the pane's downloadRequested handlers, then the save prompt). A request no pane takes
// is dropped. A failed download the user retries comes back through here to its own row.
//
// Made with the profile (createProfile) as its child, so it is connected exactly once and
// lives as long as the profile; panes add themselves when they are made.
#include <QList>
#include <QObject>
#include <QPointer>

class EngineDownload;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class WebEnginePane;

class DownloadRouter : public QObject {
    Q_OBJECT
public:
    explicit DownloadRouter(QWebEngineProfile* profile);

    // The router made with this profile, or null for a profile createProfile did not make.
    static DownloadRouter* of(QWebEngineProfile* profile);
    void addPane(WebEnginePane* pane);

private:
    void handleProfileDownloadRequested(QWebEngineDownloadRequest* request);
    void accept(WebEnginePane* pane, QWebEngineDownloadRequest* request);
    bool refetch(WebEnginePane* pane, EngineDownload* item);

    QList<QPointer<WebEnginePane>> panes_;
    // Failed downloads the user retried, waiting for the engine's new request.
    QList<QPointer<EngineDownload>> retries_;
};
