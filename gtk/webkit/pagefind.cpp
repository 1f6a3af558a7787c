/*
 * Before asking the controller, find pushes one Step per search onto pending_. Each answer takes
 * the oldest Step and uses it to move active_ within the count, which is capped at kMaxCounted:
 * found-text brings its count, and failed-to-find-text counts as zero. attach must come before
 * find, which does nothing without a controller. detach and stop empty the queue, so an answer
 * that arrives afterwards changes nothing.
 */
#include "webkit/pagefind.h"

#include <webkit2/webkit2.h>

PageFind::~PageFind() { detach(); }

void PageFind::attach(WebKitWebView* view)
{
    detach();
    view_ = view;
    // The controller gets a reference of its own, which holds until detach. Both handlers take
    // this as their data, so detach can disconnect them both at once.
    controller_ = WEBKIT_FIND_CONTROLLER(g_object_ref(webkit_web_view_get_find_controller(view)));
    g_signal_connect(controller_, "found-text",
                     G_CALLBACK(+[](WebKitFindController*, guint matchCount, gpointer find) {
                         static_cast<PageFind*>(find)->handleControllerAnswered(matchCount);
                     }),
                     this);
    g_signal_connect(controller_, "failed-to-find-text",
                     G_CALLBACK(+[](WebKitFindController*, gpointer find) {
                         static_cast<PageFind*>(find)->handleControllerAnswered(0);
                     }),
                     this);
}

void PageFind::detach()
{
    if (!controller_)
        return;
    g_signal_handlers_disconnect_by_data(controller_, this);
    g_object_unref(controller_);
    controller_ = nullptr;
    view_ = nullptr;
    text_.clear();
    pending_.clear();
}

void PageFind::find(const QString& text, bool backward)
{
    if (!controller_)
        return;
    if (text.isEmpty()) {
        stop();
        return;
    }
    // The same text again is searched anew, which goes on from the match shown: the
    // controller's search_next would not count the matches.
    if (text == text_) {
        pending_.append(backward ? Step::Previous : Step::Next);
    } else {
        text_ = text;
        pending_.append(backward ? Step::Last : Step::First);
        // The controller searches on from the page's selection: without one, a new text
        // starts at the top (or, backward, at the end), where the count starts.
        static constexpr char kClearSelection[] = "getSelection().removeAllRanges()";
        webkit_web_view_evaluate_javascript(view_, kClearSelection, -1, "corvalent-find", nullptr,
                                            nullptr, nullptr, nullptr);
    }
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (backward)
        options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    webkit_find_controller_search(controller_, text.toUtf8().constData(), options, kMaxCounted);
}

void PageFind::stop()
{
    text_.clear();
    pending_.clear();
    active_ = 0;
    if (controller_)
        webkit_find_controller_search_finish(controller_);
}

void PageFind::handleControllerAnswered(unsigned matchCount)
{
    if (pending_.isEmpty())
        return;
    const int count = int(qMin(matchCount, kMaxCounted));
    switch (pending_.takeFirst()) {
        case Step::First:
            active_ = 1;
            break;
        case Step::Last:
            active_ = count;
            break;
        case Step::Next:
            // Wraps around: with 5 matches, 5 becomes 1 and 2 becomes 3. qMax keeps the modulus
            // from being zero when nothing matched.
            active_ = active_ % qMax(count, 1) + 1;
            break;
        case Step::Previous:
            // Backward from the first match, or from none, goes to the last: active 1 of 4 becomes
            // 4.
            active_ = active_ <= 1 ? count : active_ - 1;
            break;
    }
    if (count == 0)
        active_ = 0;
    // Previous from match 5 after the count has fallen to 3 gives 4, which this clamps to 3.
    active_ = qMin(active_, count);
    if (pending_.isEmpty())
        Q_EMIT found(active_, count);
}
