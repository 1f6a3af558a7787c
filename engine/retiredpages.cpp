#include "engine/retiredpages.h"

#include "engine/pagestack.h"
#include "engine/webpage.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

RetiredPages::RetiredPages(Busy busy, QObject* parent)
    : QObject(parent), busy_(std::move(busy)), sweepTimer_(new QTimer(this))
{
    sweepTimer_->setSingleShot(true);
    connect(sweepTimer_, &QTimer::timeout, this, &RetiredPages::sweep);
}

RetiredPages::~RetiredPages() { qDeleteAll(takeAll()); }

void RetiredPages::take(WebPage* page)
{
    if (page->isVisible())
        page->setVisible(false);
    if (page->lifecycleState() == QWebEnginePage::LifecycleState::Active && !busy_(page))
        page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    // A load that ends (however it ends) starts the page's settling time; never deleted
    // from inside the page's own signal.
    connect(page, &QWebEnginePage::loadFinished, this, &RetiredPages::lookAgain);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &RetiredPages::lookAgain);
    connect(page, &WebPage::downloadsAskedChanged, this, &RetiredPages::lookAgain);
    Retired retired{page, {}};
    retired.hidden.start();
    pages_.append(retired);
    lookAgain();
}

void RetiredPages::lookAgain() { sweepTimer_->start(0); }

bool RetiredPages::holds(const QWebEnginePage* page) const
{
    return page && std::any_of(pages_.cbegin(), pages_.cend(), [page](const Retired& retired) {
               return retired.page == page;
           });
}

qint64 RetiredPages::lastFrameDue() const
{
    qint64 due = 0;
    for (const Retired& retired : pages_)
        due = std::max(due, qint64(PageStack::kLastFrameMs) - retired.hidden.elapsed());
    return due;
}

QList<WebPage*> RetiredPages::takeAll()
{
    sweepTimer_->stop();
    QList<WebPage*> pages;
    for (const Retired& retired : std::exchange(pages_, {})) {
        retired.page->disconnect(this);
        pages.append(retired.page);
    }
    return pages;
}

bool RetiredPages::isIdle(const Retired& retired) const
{
    return !retired.page->isLoading() && !retired.page->awaitsDownload() && !busy_(retired.page)
           && retired.hidden.elapsed() >= qint64(PageStack::kLastFrameMs)
           && retired.page->msSinceLoadEnded() >= kSettleMs;
}

void RetiredPages::sweep()
{
    // A modal prompt runs an event loop of its own, from inside a call of the engine's that
    // may concern one of these pages: they wait for it to close.
    if (QApplication::activeModalWidget()) {
        if (!pages_.isEmpty())
            sweepTimer_->start(kSettleMs);
        return;
    }
    QList<WebPage*> idle;
    qint64 next = -1;
    for (qsizetype i = 0; i < pages_.size();) {
        const Retired& retired = pages_.at(i);
        if (isIdle(retired)) {
            retired.page->disconnect(this);
            idle.append(retired.page);
            pages_.removeAt(i);
            continue;
        }
        // A page loading, awaiting a download or busy is looked at again when its load
        // ends, the download arrives or its job is over.
        if (!retired.page->isLoading() && !retired.page->awaitsDownload() && !busy_(retired.page)) {
            const qint64 due = std::max(qint64(PageStack::kLastFrameMs) - retired.hidden.elapsed(),
                                        kSettleMs - retired.page->msSinceLoadEnded());
            next = next < 0 ? due : std::min(next, due);
        }
        ++i;
    }
    qDeleteAll(idle);
    if (next >= 0)
        sweepTimer_->start(int(std::max<qint64>(next, 1)));
}
