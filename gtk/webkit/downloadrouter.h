#pragma once
// Downloads belong to the web context, not to a view: the context's one router takes every
// download that starts, finds the pane whose view started it and lets that pane's handlers
// decide (downloadRequested). A download no pane holds, or one a handler cancels, is
// cancelled. Made with the web context (webkit/webcontext.h), so it is connected exactly
// once; panes add themselves when they are made.
//
// The save step (the prompt, the file, the Downloads window's item) is the downloads room's:
// until a saver is set, every download the handlers let through is cancelled as well, and
// the pane says so (downloadRefused).
#include "platform/browserpane.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class EnginePrompts;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitDownload WebKitDownload;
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
    // Whether the downloadRequested handlers let the download go ahead.
    virtual bool allowsDownload() = 0;
    // An accepted download to announce; a refused one to tell, in words.
    virtual void acceptDownload(DownloadItem* item) = 0;
    virtual void refuseDownload(const QString& text) = 0;
};

class DownloadRouter : public QObject {
    Q_OBJECT
public:
    // Takes a download its pane's handlers let through: from the prompt to the file.
    using Saver = std::function<void(DownloadHost* pane, WebKitDownload* download)>;

    DownloadRouter(WebKitWebContext* context, QObject* parent = nullptr);
    ~DownloadRouter() override;

    void addPane(DownloadHost* pane);
    void setSaver(Saver saver) { saver_ = std::move(saver); }

private:
    void handleContextDownloadStarted(WebKitDownload* download);
    DownloadHost* paneOf(WebKitDownload* download) const;

    WebKitWebContext* const context_;
    QList<QPointer<DownloadHost>> panes_;
    Saver saver_;
};
