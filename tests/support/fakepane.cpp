/*
 * FakePane stands in for a browser pane: each command appends its name, with its arguments, to
 * calls, and each fire method sets the pane's state and then emits the matching signal. Some
 * commands feed back into the fire methods: Stop ends a running load, and cancelPrint and release
 * end a running print, so tests get the same signals a real end would give. load records only web
 * addresses. post also keeps each body and its headers in posts. clearCalls empties both lists
 * between steps.
 */
#include "support/fakepane.h"

#include "core/typedaddress.h"

FakePane::FakePane(QObject* parent) : BrowserPane(parent) {}

// QPointer clears widget_ if its owner already deleted it, so only a widget never given a parent
// is deleted here.
FakePane::~FakePane()
{
    // A window that took the widget in owns it now.
    if (widget_ && !widget_->parent())
        delete widget_;
}

QWidget* FakePane::widget()
{
    // Made on the first call, with no parent and the pane's object name, until a window takes it.
    if (!widget_) {
        widget_ = new QWidget;
        widget_->setObjectName(objectName());
    }
    return widget_;
}

void FakePane::load(const QUrl& url)
{
    // An address that is not a web address is dropped without being recorded.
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
    if (loading_)
        fireLoadFinished();
}

void FakePane::Refresh() { calls << QStringLiteral("Refresh"); }

void FakePane::PrintWithPrompt()
{
    calls << QStringLiteral("PrintWithPrompt");
    // printJobs counts only prints with a document to print.
    if (hasDocument_)
        ++printJobs;
}

void FakePane::cancelPrint()
{
    calls << QStringLiteral("cancelPrint");
    if (printing_)
        firePrintFinished();
}

void FakePane::firePrintFinished()
{
    // The printing flag is cleared before the signal, so handlers already see the print as ended.
    printing_ = false;
    emit printFinished();
}

void FakePane::findText(const QString& text, bool backward)
{
    calls << (backward ? QStringLiteral("findText(%1, backward)") : QStringLiteral("findText(%1)"))
                 .arg(text);
}

void FakePane::stopFinding() { calls << QStringLiteral("stopFinding"); }

// Release drops the document and any load, marks the pane released and ends a running print.
void FakePane::release()
{
    calls << QStringLiteral("release");
    released_ = true;
    hasDocument_ = false;
    loading_ = false;
    if (printing_)
        firePrintFinished();
}

void FakePane::clearCalls()
{
    calls.clear();
    posts.clear();
}

void FakePane::fireLinkHovered(const QString& url) { emit linkHovered(url); }

void FakePane::fireLoadStarted()
{
    loading_ = true;
    emit loadStarted();
}

void FakePane::fireLoadFinished()
{
    loading_ = false;
    emit loadFinished();
}

bool FakePane::fireDownloadRequested()
{
    PaneDecision decision;
    emit downloadRequested(decision);
    // Returns true unless a handler cancelled the decision.
    return !decision.isCancelled();
}

void FakePane::fireUrlChanged(const QString& url, bool topLevel)
{
    // Only a top-level change moves the page address that context menus use.
    if (topLevel)
        url_ = QUrl(url);
    emit urlChanged(QUrl(url));
}

void FakePane::fireDocumentLoaded(const QString& url, bool topLevel)
{
    if (topLevel)
        hasDocument_ = true;
    emit documentLoaded(QUrl(url));
}

void FakePane::fireLoad(const QString& url)
{
    // A whole load in order: start, address change, finish, document.
    fireLoadStarted();
    fireUrlChanged(url);
    fireLoadFinished();
    fireDocumentLoaded(url);
}

void FakePane::fireFindTextFinished(int activeMatch, int numberOfMatches)
{
    emit findTextFinished(activeMatch, numberOfMatches);
}

void FakePane::fireDownloadAccepted(DownloadItem* item) { emit downloadAccepted(item); }

void FakePane::fireDownloadRefused(const QString& text) { emit downloadRefused(text); }

void FakePane::fireRendererGone()
{
    hasDocument_ = false;
    loading_ = false;
    emit rendererGone();
}

QList<PaneContextMenu::Entry> FakePane::fireContextMenuRequested(const QUrl& linkUrl)
{
    // The menu is built from the link and the page address, and handlers fill in its entries.
    PaneContextMenu menu(linkUrl, url_);
    emit contextMenuRequested(menu);
    return menu.entries();
}
