#include "shell/desktopsession.h"
#include "shell/frmweb.h"
#include "shell/logging.h"

#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"

#include <QApplication>
#include <QTimer>

DesktopSession::DesktopSession(frmWeb& window, std::chrono::milliseconds settleLimit,
                               QObject* parent)
    : QObject(parent), window_(window), settleLimit_(settleLimit)
{}

void DesktopSession::end()
{
    if (ending_)
        return;
    ending_ = true;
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
    if (closed_)
        return;
    closed_ = true;
    if (const int running = window_.downloads()->runningCount())
        qCInfo(lcShell) << "ending with" << running << "download(s) not yet cancelled";
    QApplication::closeAllWindows();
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
