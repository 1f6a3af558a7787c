#include "engine/pagestack.h"

#include "engine/webpage.h"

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

void PageStack::clear()
{
    qDeleteAll(std::exchange(pages_, {}));
    shown_ = -1;
}
