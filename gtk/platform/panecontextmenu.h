#pragma once
// A page's context menu as the pane opens it: where it was opened, and the entries the
// windows add after the engine's own. The pane raises contextMenuRequested with one of
// these while the menu is being built; handlers add their entries to it.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

class PaneContextMenu {
public:
    struct Entry {
        QString text;
        // The entry does nothing once its context object is gone (the window closed while
        // the menu was open).
        QPointer<QObject> context;
        std::function<void()> run;

        void choose() const
        {
            if (context && run)
                run();
        }
    };

    PaneContextMenu(QUrl linkUrl, QUrl pageUrl)
        : linkUrl_(std::move(linkUrl)), pageUrl_(std::move(pageUrl))
    {}

    // The link the menu was opened on; empty elsewhere on the page.
    const QUrl& linkUrl() const { return linkUrl_; }
    bool isOnLink() const { return !linkUrl_.isEmpty(); }
    // The address of the page shown.
    const QUrl& pageUrl() const { return pageUrl_; }

    void addEntry(const QString& text, QObject* context, std::function<void()> run)
    {
        entries_.append({text, context, std::move(run)});
    }
    const QList<Entry>& entries() const { return entries_; }

private:
    QUrl linkUrl_;
    QUrl pageUrl_;
    QList<Entry> entries_;
};
