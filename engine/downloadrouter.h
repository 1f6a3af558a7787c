#pragma once
// Downloads belong to the profile, not to a page: the profile's one router takes every
// download request, finds the pane whose page started it and lets that pane's user decide
// (the pane's downloadRequested handlers, then the save prompt). A request no pane takes
// is dropped. The router holds the profile-wide policy:
// - one save prompt at a time, and a page's own downloads only as its pane's gate allows;
//   a request refused either way is dropped with a word in the pane's status text;
// - the prompt opens in the downloads folder (or the folder chosen last in this run) with
//   the suggestion's safe base name, numbered when a file or a running download has it;
// - a retried download comes back to its own row by a token of its own, never by address.
//
// Made with the profile (createProfile) as its child, so it is connected exactly once and
// lives as long as the profile; panes add themselves when they are made.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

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
    bool takeRetried(QWebEngineDownloadRequest* request);
    void accept(WebEnginePane* pane, QWebEngineDownloadRequest* request);
    QString askSavePath(WebEnginePane* pane, QWebEngineDownloadRequest* request);
    QString refetch(WebEnginePane* pane, EngineDownload* item);
    // A path a file, a link or a running download already has.
    bool isTaken(const QString& path) const;

    QList<QPointer<WebEnginePane>> panes_;
    QList<QPointer<EngineDownload>> downloads_;
    // Every retry token handed out: a request carrying one no row waits for any more is
    // cancelled, never offered as a new download.
    QSet<QString> retryTokens_;
    QString lastFolder_;
    bool prompting_ = false;
};
