/*
 * Holds a window's close for as long as any of its panes is printing. The constructor keeps a
 * guarded pointer to each pane and listens for each pane's printFinished. The window's close
 * handler calls holdsClose: while a pane prints, it sets waiting_, shows the notice and asks the
 * close to be held. When the last print ends, or the notice is rejected, waiting_ is cleared and
 * the window is closed again; that second close passes because nothing is printing by then.
 */
#include "shell/printwait.h"
#include "shell/logging.h"

#include "platform/browserpane.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

PrintWait::PrintWait(QWidget* window, QList<BrowserPane*> panes, QObject* parent)
    : QObject(parent), window_(window)
{
    for (BrowserPane* pane : panes) {
        panes_.append(pane);
        connect(pane, &BrowserPane::printFinished, this, &PrintWait::handlePanePrintFinished);
    }
}

bool PrintWait::printing() const
{
    // A pane that has been deleted reads as null through its QPointer, so it counts as not
    // printing.
    return std::any_of(panes_.cbegin(), panes_.cend(), [](const QPointer<BrowserPane>& pane) {
        return pane && pane->isPrinting();
    });
}

bool PrintWait::holdsClose()
{
    if (!printing())
        return false;
    qCInfo(lcShell) << "the window closes once printing is over";
    waiting_ = true;
    showNotice();
    return true;
}

void PrintWait::showNotice()
{
    // The notice is built on the first held close and reused after that; QPointer makes it null
    // again if the box is deleted.
    if (!notice_) {
        notice_ = new QMessageBox(
            QMessageBox::Information, tr("Printing"),
            tr("The page is still being printed. The program ends as soon as printing is done."),
            QMessageBox::NoButton, window_);
        notice_->setObjectName(QStringLiteral("printWait"));
        // Not a question: the only answer is to stop waiting, which Esc and the close box
        // give too.
        QPushButton* giveUp =
            notice_->addButton(tr("Exit Without Printing"), QMessageBox::RejectRole);
        notice_->setDefaultButton(giveUp);
        notice_->setEscapeButton(giveUp);
        // Over the window, without an event loop of its own.
        notice_->setWindowModality(Qt::WindowModal);
        connect(notice_, &QDialog::rejected, this, &PrintWait::handleNoticeRejected);
    }
    notice_->show();
    notice_->raise();
    notice_->activateWindow();
}

void PrintWait::handlePanePrintFinished()
{
    // An ended print does nothing unless a close is waiting, and nothing while another pane still
    // prints.
    if (!waiting_ || printing())
        return;
    // waiting_ is cleared before closing, so a later printFinished or a rejection cannot close the
    // window a second time.
    waiting_ = false;
    if (notice_ && notice_->isVisible())
        notice_->accept();
    window_->close();
}

void PrintWait::handleNoticeRejected()
{
    if (!waiting_)
        return;
    qCInfo(lcShell) << "printing given up at the window's close";
    // Each pane that is still printing is cancelled.
    for (const QPointer<BrowserPane>& pane : std::as_const(panes_))
        if (pane && pane->isPrinting())
            pane->cancelPrint();
    // A pane whose print had just ended has said so already.
    if (waiting_) {
        waiting_ = false;
        window_->close();
    }
}
