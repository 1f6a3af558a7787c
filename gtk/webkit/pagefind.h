#pragma once
// Find in the page with WebKit's find controller, case-insensitive and wrapping around. The
// controller counts the matches but does not say which one it shows, so the room counts it:
// a new text shows its first match (its last, searching backward), and each further search
// steps one on from the match shown, around the count. (A selection the user makes in the
// page meanwhile moves the match shown but not the count.)
//
// Typing finds as it goes, each letter a new search, and the controller answers every one,
// in the order asked: only the answer to the newest search is passed on (found).
#include <QList>
#include <QObject>
#include <QString>

typedef struct _WebKitFindController WebKitFindController;
typedef struct _WebKitWebView WebKitWebView;

class PageFind : public QObject {
    Q_OBJECT
public:
    // At most this many matches are counted.
    static constexpr unsigned kMaxCounted = 10000;

    using QObject::QObject;
    ~PageFind() override;

    void attach(WebKitWebView* view);
    void detach();
    // The empty text ends finding, as stop() does.
    void find(const QString& text, bool backward);
    // Clears the highlight; answers still on their way are dropped.
    void stop();

Q_SIGNALS:
    // activeMatch counts from 1; both are 0 when the text is not on the page.
    void found(int activeMatch, int numberOfMatches);

private:
    enum class Step { First, Last, Next, Previous };
    void handleControllerAnswered(unsigned matchCount);

    WebKitWebView* view_ = nullptr;
    WebKitFindController* controller_ = nullptr;
    QString text_;
    // The searches asked and not yet answered, oldest first.
    QList<Step> pending_;
    int active_ = 0;
};
