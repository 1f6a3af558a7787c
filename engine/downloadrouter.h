#pragma once
// Downloads belong to the profile, not to a page: the profile's one router takes every
// download request, finds the pane whose page started it and lets that pane's user decide
// (the pane's downloadRequested handlers, then the save prompt). A request no pane takes
// is dropped. The router holds the profile-wide policy:
// - one save prompt at a time, and a page's own downloads only as its pane's gate allows;
//   a request refused either way is dropped with a word in the pane's status text;
// - the prompt opens in the downloads folder (or the folder chosen last in this run) with
//   the suggestion's safe base name, numbered when a file or a running download has it;
// - a retried download comes back to its own row by a token of its own, never by address;
// - a download the network broke off and the engine resumes comes back as a new request
//   with the download's own id: it goes on in its row, without asking again.
//
// Made with the profile (createProfile) as its child, so it is connected exactly once and
// lives as long as the profile; panes add themselves when they are made.
#include "platform/browserpane.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class EngineDownload;
class EnginePrompts;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

// A browser pane whose pages' downloads the router hands back to it (the pane on Qt
// WebEngine is one).
class DownloadHost : public BrowserPane {
    Q_OBJECT
public:
    using BrowserPane::BrowserPane;

    // The shown page, or null once the pane let go of its pages.
    virtual QWebEnginePage* page() const = 0;
    // Whether the page is the shown one, one kept for Back or Forward, or one dropped from
    // them that is not yet deleted (a download its user started may arrive after a new window
    // took its place, or after the page was dropped).
    virtual bool holdsPage(const QWebEnginePage* page) const = 0;
    // The prompts to ask where to save.
    virtual EnginePrompts* prompts() const = 0;
    // Whether the page may ask for a download now (engine/downloadgate.h).
    virtual bool passDownloadGate() = 0;
    // Whether the downloadRequested handlers let the download go ahead.
    virtual bool allowsDownload() = 0;
    // An accepted download to announce; a refused one to tell, in words.
    virtual void acceptDownload(DownloadItem* item) = 0;
    virtual void refuseDownload(const QString& text) = 0;
};

class DownloadRouter : public QObject {
    Q_OBJECT
public:
    explicit DownloadRouter(QWebEngineProfile* profile);

    // The router made with this profile, or null for a profile createProfile did not make.
    static DownloadRouter* of(QWebEngineProfile* profile);
    void addPane(DownloadHost* pane);

private:
    void handleProfileDownloadRequested(QWebEngineDownloadRequest* request);
    bool takeResumed(QWebEngineDownloadRequest* request);
    bool takeRetried(QWebEngineDownloadRequest* request);
    void accept(DownloadHost* pane, QWebEngineDownloadRequest* request);
    QString askSavePath(DownloadHost* pane, QWebEngineDownloadRequest* request);
    QString refetch(DownloadHost* pane, EngineDownload* item);
    // A path a file, a link or a running download already has.
    bool isTaken(const QString& path) const;
    std::function<bool(const QString&)> isTakenTest() const;

    QList<QPointer<DownloadHost>> panes_;
    QList<QPointer<EngineDownload>> downloads_;
    // Every retry token handed out: a request carrying one no row waits for any more is
    // cancelled, never offered as a new download.
    QSet<QString> retryTokens_;
    QString lastFolder_;
    bool prompting_ = false;
};
