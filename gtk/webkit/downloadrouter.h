#pragma once
// Downloads belong to the web context, not to a view: the context's one router takes every
// download that starts, finds the pane whose view started it and lets that pane's user
// decide (the pane's downloadRequested handlers, then the save prompt). A download no pane
// holds is cancelled. The router holds the profile-wide policy:
// - one save prompt at a time, and a page's own downloads only as its pane's gate allows;
//   a download refused either way is cancelled with a word in the pane's status text;
// - the prompt opens in the downloads folder (or the folder chosen last in this run) with
//   the suggestion's safe base name, numbered when a file or a running download has it;
// - a retried download comes back to its own row by a token of its own, never by address.
//
// WebKitGTK announces a download (download-started) while the view that started it is
// there, and asks where it goes (decide-destination) once the server has answered, which
// may be long after: the router notes the pane at the start and asks at the answer, when
// the pane's view may be gone. A download outlives its view; its item goes on.
//
// Made with the web context, so it is connected exactly once; panes add themselves when
// they are made.
#include "platform/browserpane.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class EngineDownload;
class EnginePrompts;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitDownload WebKitDownload;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

// A browser pane whose views' downloads the router hands back to it (the WebKitGTK pane).
class DownloadHost : public BrowserPane {
    Q_OBJECT
public:
    using BrowserPane::BrowserPane;

    // Whether the view is this pane's.
    virtual bool holdsView(const WebKitWebView* view) const = 0;
    // The prompts to ask where to save, and the window they are modal to.
    virtual EnginePrompts* prompts() const = 0;
    virtual GtkWindow* promptParent() const = 0;
    // Whether the page may ask for a download now (webkit/downloadgate.h).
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
    DownloadRouter(WebKitWebContext* context, QObject* parent = nullptr);
    ~DownloadRouter() override;

    void addPane(DownloadHost* pane);
    // A view's policy decision, for its pane's decide-policy: a response the view cannot
    // show becomes a download, as an attachment does (the engine's own answer drops it
    // without a word). False leaves the decision to the engine.
    static bool decideResponse(WebKitPolicyDecision* decision, int type);

private:
    struct Started;

    void handleContextDownloadStarted(WebKitDownload* download);
    bool handleDownloadDecideDestination(WebKitDownload* download, const QString& suggested);
    void handleDownloadFailed(WebKitDownload* download);
    // The download as noted at its start, no longer waiting here.
    std::unique_ptr<Started> takeStarted(WebKitDownload* download);
    bool refuse(DownloadHost* pane, WebKitDownload* download, const char* why, const QString& text);
    QString askSavePath(DownloadHost* pane, const QString& suggested);
    WebKitDownload* refetch(const QUrl& url);
    QString partialPathFor(const QString& path) const;
    // A path a file, a link or a running download already has.
    bool isTaken(const QString& path) const;

    WebKitWebContext* const context_;
    QList<QPointer<DownloadHost>> panes_;
    // Downloads started and not yet answered by their server.
    std::vector<std::unique_ptr<Started>> started_;
    QList<QPointer<EngineDownload>> downloads_;
    QString lastFolder_;
    bool prompting_ = false;
};
