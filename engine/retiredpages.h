#pragma once
// Pages a pane has let go of (dropped from its Back and Forward pages), kept alive until the
// engine can no longer reach them. Qt WebEngine 6.4 still calls back a page that is gone: a
// download its last load turned into, or one it asked for by itself, reaches the profile's
// router, which asks the request for its page (reading the page that is gone), and a page
// deleted while the engine makes its PDF brings the program down.
// So a page goes only once it is idle: hidden a few frames ago, its last load over for
// kSettleMs, no download it asked for by itself still on its way, no job of the pane's under
// way on it (busy) and no modal prompt open (it may be asking about this page). Till then it
// stays hidden and frozen, running nothing; a page being printed stays active, so that its
// PDF gets made.
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <functional>

class QTimer;
class QWebEnginePage;
class WebPage;

class RetiredPages : public QObject {
    Q_OBJECT
public:
    // From the end of a load until the download it may have turned into has reached the
    // profile's router, with room to spare.
    static constexpr int kSettleMs = 3000;
    using Busy = std::function<bool(const QWebEnginePage* page)>;

    explicit RetiredPages(Busy busy, QObject* parent = nullptr);
    ~RetiredPages() override;

    // The page is no longer the pane's to show; it is deleted when it is idle.
    void take(WebPage* page);
    bool holds(const QWebEnginePage* page) const;
    // How long a page hidden as it retired may still get a frame in flight, in ms.
    qint64 lastFrameDue() const;
    // Hands every page back, for deletion now (the pane lets go of all its pages).
    QList<WebPage*> takeAll();
    // Something that kept a page busy is over: the pages are looked at again soon (never
    // from inside a signal of one of them).
    void lookAgain();

private:
    // Deletes the pages that are idle and plans the next look at the others.
    void sweep();
    struct Retired {
        WebPage* page;
        QElapsedTimer hidden;
    };
    bool isIdle(const Retired& retired) const;

    const Busy busy_;
    QList<Retired> pages_;
    QTimer* const sweepTimer_;
};
