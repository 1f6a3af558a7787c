#pragma once
// The main window's close while a pane prints: the engine is still making the page's PDF,
// and closing now would lose the print (a PDF file asked for would never be written). The
// close waits instead: a notice over the window says so, and the window closes by itself
// once every print is over. Its one button, "Exit Without Printing" (or Esc, or its close
// box), gives the prints up and closes the window at once.
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>

class BrowserPane;

class PrintWait : public QObject {
    Q_OBJECT
public:
    PrintWait(QWidget* window, QList<BrowserPane*> panes, QObject* parent = nullptr);

    // From the window's close: true while a pane prints, and the close must wait; the
    // notice then shows.
    bool holdsClose();
    // The notice, once it has been shown.
    QMessageBox* notice() const { return notice_; }

private:
    bool printing() const;
    void showNotice();
    void handlePanePrintFinished();
    void handleNoticeRejected();

    QWidget* const window_;
    QList<QPointer<BrowserPane>> panes_;
    QPointer<QMessageBox> notice_;
    bool waiting_ = false;
};
