#pragma once
// The main window's close while a pane prints: the engine is still making the page's PDF (or
// painting the pages for the printer), and closing now would lose the print (a PDF file asked
// for would never be written). The close waits instead: a notice over the window says so, and
// the window closes by itself once every print is over. Its one button, "Exit Without
// Printing" (or Esc, or its close box), gives the prints up and closes the window at once.
// The notice runs no event loop of its own.
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

#include <gtk/gtk.h>

class BrowserPane;

class PrintWait : public QObject {
    Q_OBJECT
public:
    // close closes the window again once the wait is over.
    PrintWait(GtkWindow* window, QList<BrowserPane*> panes, std::function<void()> close,
              QObject* parent = nullptr);
    ~PrintWait() override;

    // From the window's close: true while a pane prints, and the close must wait; the
    // notice then shows.
    bool holdsClose();
    // The notice, once it has been shown; null after.
    GtkWidget* notice() const { return notice_; }
    GtkWidget* giveUpButton() const { return giveUp_; }

private:
    bool printing() const;
    void showNotice();
    void hideNotice();
    void handlePanePrintFinished();
    void handleNoticeResponse();

    GtkWindow* const window_;
    QList<QPointer<BrowserPane>> panes_;
    std::function<void()> close_;
    GtkWidget* notice_ = nullptr;
    GtkWidget* giveUp_ = nullptr;
    bool waiting_ = false;
};
