/*
 * Implements the test pane declared in fakepane.h. Each command appends its text to calls. Each
 * fire method first updates the pane's own flags and then emits the matching signal, so a
 * connected handler already sees the new state. The flags connect the commands to the events:
 * fireLoadStarted sets loading_ so that a later Stop can end the load, hasDocument_ decides
 * whether PrintWithPrompt counts a job, and release and fireRendererGone clear both. The GTK
 * widget is created on first request and released in the destructor.
 */
#include "support/fakepane.h"

#include "core/typedaddress.h"

#include <gtk/gtk.h>

FakePane::FakePane(QObject* parent) : BrowserPane(parent) {}

FakePane::~FakePane()
{
    if (widget_)
        g_object_unref(widget_);
}

GtkWidget* FakePane::widget()
{
    if (!widget_) {
        // g_object_ref_sink takes the floating reference, so the pane keeps the widget alive even
        // after a container adds and drops it; the destructor's unref pairs with this.
        widget_ = GTK_WIDGET(g_object_ref_sink(gtk_event_box_new()));
        gtk_widget_set_name(widget_, objectName().toUtf8().constData());
        gtk_widget_set_can_focus(widget_, TRUE);
        gtk_widget_show(widget_);
    }
    return widget_;
}

bool FakePane::hasPageFocus() const
{
    // Only a widget inside a toplevel window has real keyboard focus to report; otherwise the
    // stored flag answers, so focusPage on a widget never placed in a window still reads true.
    if (widget_ && gtk_widget_is_toplevel(gtk_widget_get_toplevel(widget_)))
        return gtk_widget_is_focus(widget_);
    return pageFocus_;
}

void FakePane::focusPage()
{
    pageFocus_ = true;
    if (widget_)
        gtk_widget_grab_focus(widget_);
}

void FakePane::load(const QUrl& url)
{
    // Addresses that isWebAddress rejects leave calls unchanged.
    if (!isWebAddress(url))
        return;
    calls << QStringLiteral("load(%1)").arg(url.toString(QUrl::FullyEncoded));
}

void FakePane::post(const QUrl& url, const QByteArray& body, const HeaderList& headers)
{
    calls << QStringLiteral("post(%1)").arg(url.toString(QUrl::FullyEncoded));
    posts.append({url, body, headers});
}

void FakePane::GoBack() { calls << QStringLiteral("GoBack"); }
void FakePane::GoForward() { calls << QStringLiteral("GoForward"); }

void FakePane::Stop()
{
    calls << QStringLiteral("Stop");
    // Only a running load is ended, with loadFinished and no documentLoaded; Stop while idle
    // records the call and emits nothing.
    if (loading_)
        fireLoadFinished();
}

void FakePane::Refresh() { calls << QStringLiteral("Refresh"); }

void FakePane::PrintWithPrompt()
{
    calls << QStringLiteral("PrintWithPrompt");
    // Without a document the call is still recorded, but printJobs stays as it was.
    if (hasDocument_)
        ++printJobs;
}

void FakePane::cancelPrint()
{
    calls << QStringLiteral("cancelPrint");
    if (printing_)
        firePrintFinished();
}

void FakePane::firePrintFinished(const QString& notPrinted)
{
    // Cleared before the signal, so a handler reacting to printFinished already sees isPrinting
    // false.
    printing_ = false;
    Q_EMIT printFinished(notPrinted);
}

void FakePane::findText(const QString& text, bool backward)
{
    calls << (backward ? QStringLiteral("findText(%1, backward)") : QStringLiteral("findText(%1)"))
                 .arg(text);
}

void FakePane::stopFinding() { calls << QStringLiteral("stopFinding"); }

void FakePane::release()
{
    calls << QStringLiteral("release");
    released_ = true;
    hasDocument_ = false;
    loading_ = false;
    // The real pane lets the engine finish first.
    if (printing_)
        firePrintFinished();
}

void FakePane::clearCalls()
{
    calls.clear();
    posts.clear();
}

void FakePane::fireLinkHovered(const QString& url) { Q_EMIT linkHovered(url); }

void FakePane::fireLoadStarted()
{
    loading_ = true;
    Q_EMIT loadStarted();
}

void FakePane::fireLoadFinished()
{
    loading_ = false;
    Q_EMIT loadFinished();
}

bool FakePane::fireDownloadRequested()
{
    // Handlers get the decision by reference; the result is true unless one of them cancelled it.
    PaneDecision decision;
    Q_EMIT downloadRequested(decision);
    return !decision.isCancelled();
}

void FakePane::fireUrlChanged(const QString& url, bool topLevel)
{
    if (topLevel)
        url_ = QUrl(url);
    Q_EMIT urlChanged(QUrl(url));
}

void FakePane::fireDocumentLoaded(const QString& url, bool topLevel)
{
    if (topLevel)
        hasDocument_ = true;
    Q_EMIT documentLoaded(QUrl(url));
}

void FakePane::fireLoad(const QString& url)
{
    fireLoadStarted();
    fireUrlChanged(url);
    fireLoadFinished();
    fireDocumentLoaded(url);
}

void FakePane::fireFindTextFinished(int activeMatch, int numberOfMatches)
{
    Q_EMIT findTextFinished(activeMatch, numberOfMatches);
}

void FakePane::fireDownloadAccepted(DownloadItem* item) { Q_EMIT downloadAccepted(item); }

void FakePane::fireDownloadRefused(const QString& text) { Q_EMIT downloadRefused(text); }

void FakePane::fireRendererGone()
{
    hasDocument_ = false;
    loading_ = false;
    Q_EMIT rendererGone();
}

QList<PaneContextMenu::Entry> FakePane::fireContextMenuRequested(const QUrl& linkUrl)
{
    // The menu gets the link and url_, which only setUrl or a top-level fireUrlChanged moves.
    PaneContextMenu menu(linkUrl, url_);
    Q_EMIT contextMenuRequested(menu);
    return menu.entries();
}
