#pragma once
// One pane's pages in the order the user went through them: a new window the user opens
// gets a page of its own after the shown one, and the pages behind it are kept for Back
// (and those ahead for Forward) until the shown page goes somewhere new. At most kKept
// pages are kept besides the shown one; the oldest goes first. The stack owns its pages;
// the ones it drops are retired (engine/retiredpages.h) and deleted once nothing can reach
// them, never while the pane's busy test holds for them.
#include "engine/retiredpages.h"

#include <QList>

class QWebEnginePage;
class WebPage;

class PageStack {
public:
    static constexpr int kKept = 3;
    // Long enough for a renderer to hear that its page is hidden and for the frame it was
    // making to reach the screen: a few frames, under load.
    static constexpr unsigned long kLastFrameMs = 100;

    explicit PageStack(RetiredPages::Busy busy = [](const QWebEnginePage*) { return false; })
        : retired_(std::move(busy))
    {}
    PageStack(const PageStack&) = delete;
    PageStack& operator=(const PageStack&) = delete;
    ~PageStack() { clear(); }

    WebPage* shown() const { return shown_ < 0 ? nullptr : pages_.at(shown_); }
    // The page before (-1) or after (+1) the shown one, or null.
    WebPage* beside(int step) const;
    // Shows a page of the stack.
    void show(WebPage* page) { shown_ = pages_.indexOf(page); }
    // A new page after the shown one, shown: what lay ahead goes, and the oldest beyond the
    // few kept.
    void push(WebPage* page);
    void dropAhead();
    // Takes a page out of the stack without retiring it (another pane shows it now); when it
    // was the shown one, the one before it is shown, or else the one after it.
    void take(WebPage* page);
    // The shown page or one kept for Back or Forward.
    bool holds(const QWebEnginePage* page) const;
    // Also a page dropped and not yet deleted: the engine may still call back for it.
    bool reaches(const QWebEnginePage* page) const { return holds(page) || retired_.holds(page); }
    const QList<WebPage*>& pages() const { return pages_; }
    // What kept a dropped page busy is over.
    void busyEnded() { retired_.lookAgain(); }
    // Deletes every page, dropped ones too, those on screen hidden first.
    void clear();

private:
    QList<WebPage*> pages_;
    qsizetype shown_ = -1;
    RetiredPages retired_;
};
