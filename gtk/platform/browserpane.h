#pragma once
// The embedded browser component as the windows see it: a handful of operations and the
// page events, in Qt's shapes. Implemented on WebKitGTK (webkit/webkitpane.h) and, for
// tests, by a recording fake. The component's own calls, Navigate, Navigate2 and
// LocationURL, are thin adapters here, so every handler calls them as it was written.
#include "core/headerlines.h"
#include "core/status.h"
#include "platform/downloaditem.h"
#include "platform/panecontextmenu.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

// GTK's own declaration, repeated so that this interface needs no toolkit header.
typedef struct _GtkWidget GtkWidget;

// A question the pane puts to its handlers before it goes ahead: any of them may cancel.
class PaneDecision {
public:
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    bool cancelled_ = false;
};

class BrowserPane : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BrowserPane() override = default;

    // The widget the window places; the same one for the pane's whole life.
    virtual GtkWidget* widget() = 0;

    virtual void load(const QUrl& url) = 0;
    // A POST of body, form-encoded (application/x-www-form-urlencoded), to an http or https
    // url. The body goes as a form sends it; the only header a form can send is its content
    // type, which Navigate2 makes sure of.
    virtual void post(const QUrl& url, const QByteArray& body, const HeaderList& headers) = 0;
    // The address of the top-level document; empty before the first load.
    virtual QUrl url() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    // Prints the shown page after the print prompt; does nothing without a document.
    virtual void PrintWithPrompt() = 0;
    // A print is under way past its prompt (the engine makes the page's pages): release()
    // now would lose it.
    virtual bool isPrinting() const = 0;
    // Gives the print under way up: nothing is printed, no PDF file is written once the
    // pane lets go of its page.
    virtual void cancelPrint() = 0;
    virtual bool hasDocument() const = 0;
    // From loadStarted until loadFinished of the page on screen: a load is under way that
    // Stop would end.
    virtual bool isLoading() const = 0;
    // Stops loading and lets go of the page and its renderer; the pane stays usable
    // as an object but shows nothing afterwards.
    virtual void release() = 0;

    // Whether the page (or anything in it) has the keyboard, and giving it the keyboard.
    virtual bool hasPageFocus() const = 0;
    virtual void focusPage() = 0;

    // Find in page, case-insensitive. A new text selects its first match; the same text
    // again moves to the next match, or with backward to the previous one. Every search
    // answers with findTextFinished. stopFinding clears the highlight.
    virtual void findText(const QString& text, bool backward) = 0;
    virtual void stopFinding() = 0;
    // The page zoom, 1.0 being 100 %; it lasts across the pane's loads. Ctrl with the
    // mouse wheel over the page steps it too (platform/zoomsteps.h).
    virtual qreal zoomFactor() const = 0;
    virtual void setZoomFactor(qreal factor) = 0;
    // New windows the user opens from this pane whose page ends outside the service's site
    // (redirects included) show in `other` instead, which then raises windowArrived: the
    // service pane sends the member sites its pages list to the site browser.
    virtual void openWindowsOffSiteIn(BrowserPane* other) = 0;

    // The text is read as a browser's address bar reads it (core/typedaddress.h). The
    // empty text is "nothing to open": no load and no failure. A text that cannot become
    // a URL is refused with a failure, and nothing loads.
    Status Navigate(const QString& address);
    // A POST of postData to url; headers holds "Name: value" lines ended by CR LF. Flags
    // and target frame are taken as the component took them (0 and "") and not used. An
    // address that cannot take a post is refused with a failure, and nothing is sent; so is
    // a post whose header lines ask for more than a form sends (any header but Content-Type,
    // or a content type other than application/x-www-form-urlencoded).
    Status Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                     const QByteArray& postData, const QString& headers);
    // url(), fully encoded: plain ASCII, so it can always be posted.
    QString LocationURL() const { return url().toString(QUrl::FullyEncoded); }

Q_SIGNALS:
    // The address of the link under the pointer, or the empty text when it leaves it.
    void linkHovered(const QString& url);
    void loadStarted();
    // A load ended, however it ended.
    void loadFinished();
    // A file download is about to start; a handler may cancel it.
    void downloadRequested(PaneDecision& decision);
    // The top-level document's address changed.
    void urlChanged(const QUrl& url);
    // A page or an error page is shown; not after a load that ended stopped.
    void documentLoaded(const QUrl& url);

    // activeMatch counts from 1; both are 0 when the text is not on the page.
    void findTextFinished(int activeMatch, int numberOfMatches);
    // A download the user accepted is under way. The item is the pane's child until a
    // receiver takes it (setParent).
    void downloadAccepted(DownloadItem* item);
    // A download was dropped before the user was asked (the page started it by itself, or
    // another save prompt was open); text says so, for the status bar.
    void downloadRefused(const QString& text);
    // The page's renderer crashed or was killed: the pane shows nothing until Refresh.
    void rendererGone();
    // A print is over, once: printed, cancelled at its prompt, given up, or lost. notPrinted
    // says why a print the user asked for was not printed (its page closed or stopped
    // working meanwhile, say), for the status bar; it is empty otherwise.
    void printFinished(const QString& notPrinted);
    // A new window the user opened in another pane has opened here.
    void windowArrived();
    // The page's context menu is opening (a right click, the Menu key, Shift+F10);
    // handlers add their entries to it. Direct connections only: the menu is filled
    // before it shows.
    void contextMenuRequested(PaneContextMenu& menu);
};
