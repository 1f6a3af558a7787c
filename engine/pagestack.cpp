#include "engine/pagestack.h"

#include "engine/webpage.h"

#include <QThread>

WebPage* PageStack::beside(int step) const
{
    const qsizetype index = shown_ + step;
    return shown_ < 0 || index < 0 || index >= pages_.size() ? nullptr : pages_.at(index);
}

void PageStack::push(WebPage* page)
{
    dropAhead();
    while (pages_.size() > kKept) {
        retired_.take(pages_.takeFirst());
        --shown_;
    }
    pages_.append(page);
    shown_ = pages_.size() - 1;
}

void PageStack::dropAhead()
{
    while (pages_.size() > shown_ + 1)
        retired_.take(pages_.takeLast());
}

void PageStack::take(WebPage* page)
{
    const qsizetype index = pages_.indexOf(page);
    if (index < 0)
        return;
    pages_.removeAt(index);
    if (index < shown_ || (index == shown_ && shown_ > 0))
        --shown_;
    if (pages_.isEmpty())
        shown_ = -1;
}

bool PageStack::holds(const QWebEnginePage* page) const
{
    return page && std::find(pages_.cbegin(), pages_.cend(), page) != pages_.cend();
}

// Qt WebEngine 6.4 aborts the process ("pure virtual method called", QTBUG-128897) when a
// page's on-screen item is destroyed while the compositor thread hands it a frame. A hidden
// page makes no new frames: a page on screen is hidden first, and a frame already under way
// gets the time to land before the page goes. (Dropped pages get that time as they retire.)
void PageStack::clear()
{
    qint64 wait = retired_.lastFrameDue();
    const QList<WebPage*> pages = std::exchange(pages_, {}) + retired_.takeAll();
    shown_ = -1;
    for (WebPage* page : pages) {
        if (page->isVisible()) {
            page->setVisible(false);
            wait = kLastFrameMs;
        }
    }
    if (wait > 0)
        QThread::msleep(static_cast<unsigned long>(wait));
    qDeleteAll(pages);
}
