#include "shell/desktopsession.h"
#include "shell/frmweb.h"
#include "shell/logging.h"

#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace {

// Cancels the innermost of the popups and of the dialogs that hold the whole program: each
// runs an event loop of its own (a window-modal notice of the program's runs none). False
// when there is none.
bool cancelInnermostDialog()
{
    QWidget* dialog = QApplication::activePopupWidget();
    if (!dialog) {
        dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->windowModality() != Qt::ApplicationModal)
            return false;
    }
    if (auto* answerable = qobject_cast<QDialog*>(dialog))
        answerable->reject();
    else
        dialog->close();
    // Hiding it ends its loop all the same.
    if (dialog->isVisible())
        dialog->hide();
    return true;
}

}

DesktopSession::DesktopSession(frmWeb& window, std::chrono::milliseconds settleLimit,
                               QObject* parent)
    : QObject(parent), window_(window), settleLimit_(settleLimit)
{}

void DesktopSession::end()
{
    if (ending_)
        return;
    ending_ = true;
    endOutsideDialogs();
}

// Deleting a window under a dialog's own event loop deletes the dialog inside that loop. A
// loop ends once the event that ended it has been handled: the end goes on from a later event.
void DesktopSession::endOutsideDialogs()
{
    if (cancelInnermostDialog()) {
        QTimer::singleShot(0, this, &DesktopSession::endOutsideDialogs);
        return;
    }
    DownloadsWindow* downloads = window_.downloads();
    // Nothing asks from here on; what still runs when the windows close is cancelled too.
    downloads->setCancelPrompt([](QWidget*, int) { return true; });
    for (DownloadRow* row : downloads->rows())
        connect(row->item(), &DownloadItem::changed, this, &DesktopSession::closeWhenSettled);
    downloads->cancelAll();
    QTimer::singleShot(settleLimit_, this, &DesktopSession::closeAll);
    closeWhenSettled();
}

void DesktopSession::closeWhenSettled()
{
    if (window_.downloads()->runningCount() == 0)
        closeAll();
}

void DesktopSession::closeAll()
{
    if (closing_)
        return;
    closing_ = true;
    if (const int running = window_.downloads()->runningCount())
        qCInfo(lcShell) << "ending with" << running << "download(s) not yet cancelled";
    // Closed even when it never showed (an end during start-up), so its panes stop. A print
    // under way holds it open until it is over.
    if (!window_.close()) {
        connect(&window_, &frmWeb::closed, this, &DesktopSession::closeTheOtherWindows);
        return;
    }
    closeTheOtherWindows();
}

void DesktopSession::closeTheOtherWindows()
{
    if (ended_)
        return;
    QApplication::closeAllWindows();
    ended_ = true;
    emit ended();
}

void DesktopSession::bringForward()
{
    if (ending_)
        return;
    QWidget* target = &window_;
    if (!window_.isVisible()) {
        target = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->isWindow()
                && !widget->windowFlags().testFlag(Qt::Popup)) {
                target = widget;
                break;
            }
        if (!target)
            return;
    }
    target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->raise();
    target->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
