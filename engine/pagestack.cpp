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
        delete pages_.takeFirst();
        --shown_;
    }
    pages_.append(page);
    shown_ = pages_.size() - 1;
}

void PageStack::dropAhead()
{
    while (pages_.size() > shown_ + 1)
        delete pages_.takeLast();
}

bool PageStack::holds(const QWebEnginePage* page) const
{
    return page && std::find(pages_.cbegin(), pages_.cend(), page) != pages_.cend();
}

// Qt WebEngine 6.4 aborts the process ("pure virtual method called", QTBUG-128897) when a
// page's on-screen item is destroyed while the compositor thread hands it a frame. A hidden
// page makes no new frames: a page on screen is hidden first, and a frame already under way
// gets the time to land before the page goes.
void PageStack::clear()
{
    bool hidden = false;
    for (WebPage* page : std::as_const(pages_)) {
        if (page->isVisible()) {
            page->setVisible(false);
            hidden = true;
        }
    }
    if (hidden)
        QThread::msleep(kLastFrameMs);
    qDeleteAll(std::exchange(pages_, {}));
    shown_ = -1;
}
