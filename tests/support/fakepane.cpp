#include "support/fakepane.h"

#include "core/typedaddress.h"

FakePane::FakePane(QObject* parent) : BrowserPane(parent) {}

FakePane::~FakePane()
{
    // A window that took the widget in owns it now.
    if (widget_ && !widget_->parent())
        delete widget_;
}

QWidget* FakePane::widget()
{
    if (!widget_) {
        widget_ = new QWidget;
        widget_->setObjectName(objectName());
    }
    return widget_;
}

Status FakePane::Navigate(const QString& address)
{
    calls << QStringLiteral("Navigate(%1)").arg(address);
    if (refuseNavigation)
        return Status::fail(errors::NavigateRefused, QStringLiteral("Navigation refused"));
    return urlForTypedAddress(address).status();
}

Status FakePane::Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                           const QByteArray& postData, const QString& headers)
{
    calls << QStringLiteral("Navigate2(%1)").arg(url);
    navigate2Calls.append({url, flags, targetFrameName, postData, headers});
    const Status status = refuseNavigation ? Status::fail(errors::NavigateRefused,
                                                          QStringLiteral("Navigation refused"))
                                           : urlForPost(url).status();
    navigate2Calls.last().sent = status.ok();
    return status;
}

void FakePane::GoBack() { calls << QStringLiteral("GoBack"); }
void FakePane::GoForward() { calls << QStringLiteral("GoForward"); }
void FakePane::Stop()
{
    calls << QStringLiteral("Stop");
    if (loading_)
        fireDownloadComplete();
}

void FakePane::Refresh() { calls << QStringLiteral("Refresh"); }

void FakePane::PrintWithPrompt()
{
    calls << QStringLiteral("PrintWithPrompt");
    if (hasDocument_)
        ++printJobs;
}

void FakePane::findText(const QString& text, bool backward)
{
    calls << (backward ? QStringLiteral("findText(%1, backward)") : QStringLiteral("findText(%1)"))
                 .arg(text);
}

void FakePane::stopFinding() { calls << QStringLiteral("stopFinding"); }

void FakePane::fireFindTextFinished(int activeMatch, int numberOfMatches)
{
    emit FindTextFinished(activeMatch, numberOfMatches);
}

void FakePane::fireDownloadAccepted(DownloadItem* item) { emit DownloadAccepted(item); }

void FakePane::release()
{
    calls << QStringLiteral("release");
    released_ = true;
    hasDocument_ = false;
    loading_ = false;
}

void FakePane::clearCalls()
{
    calls.clear();
    navigate2Calls.clear();
}

void FakePane::fireStatusTextChange(const QString& text) { emit StatusTextChange(text); }

void FakePane::fireDownloadBegin()
{
    loading_ = true;
    emit DownloadBegin();
}

void FakePane::fireDownloadComplete()
{
    loading_ = false;
    emit DownloadComplete();
}

bool FakePane::fireFileDownload()
{
    bool cancel = false;
    emit FileDownload(cancel);
    return cancel;
}

void FakePane::fireNavigateComplete2(const QString& url, bool topLevel)
{
    if (topLevel)
        location_ = url;
    emit NavigateComplete2(url);
}

void FakePane::fireDocumentComplete(const QString& url, bool topLevel)
{
    if (topLevel)
        hasDocument_ = true;
    emit DocumentComplete(url);
}

void FakePane::fireRendererGone()
{
    hasDocument_ = false;
    emit RendererGone();
}

void FakePane::fireLoad(const QString& url)
{
    fireDownloadBegin();
    fireNavigateComplete2(url);
    fireDownloadComplete();
    fireDocumentComplete(url);
}
