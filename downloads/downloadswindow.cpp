/*
 * Shows the session's downloads in one window, a DownloadRow per DownloadItem, with the newest at
 * the top. A row redraws from its item on each changed signal, and while the item runs also on a
 * one-second ticker. Each redraw also adds the time and byte points that the speed and time left
 * are figured from. The window owns each item through its row, removes only rows that have ended,
 * and keeps the Tab order and the Clear List button in step with the rows. When a row holding the
 * keyboard focus goes away, the focus moves to a nearby button. Before exit the window counts the
 * running downloads and asks whether to cancel them.
 */
#include "downloads/downloadswindow.h"

#include "platform/downloaditem.h"
#include "platform/shellopen.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// The speed is the average over about the last few seconds, and is first shown once a
// whole second of data has arrived: the first figures would jump about otherwise.
constexpr qint64 kAverageMs = 3000;
constexpr qint64 kFirstFigureMs = 1000;
// While a download runs, the row also refreshes once a second, so the speed and time left move
// even when no changed signal comes.
constexpr int kTickMs = 1000;
// The bar runs from 0 to 1000, each step a thousandth of the total, so a size of any length fits
// the bar's int range.
constexpr int kBarSteps = 1000;
// The name keeps at least this many average characters at the narrowest width.
constexpr int kNameMinimumChars = 12;

QPushButton* rowButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // Enter presses the focused button, as Space does; the window is no dialog, so a
    // button only does that when told.
    b->setAutoDefault(true);
    return b;
}

// No is the default button, so Enter keeps the downloads running. A single download gets its own
// wording.
bool askCancelDownloads(QWidget* parent, int running)
{
    const QString text =
        running == 1
            ? QStringLiteral("A download is still running. Cancel it and exit?")
            : QStringLiteral("%1 downloads are still running. Cancel them and exit?").arg(running);
    return QMessageBox::question(parent, QStringLiteral("Downloads"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

std::function<qint64()> steadyClock()
{
    // The shared pointer keeps the timer alive in every copy of the returned function; the times
    // are milliseconds since this call.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}

QString downloadSizeText(qint64 bytes)
{
    // Zero and negative sizes both read "0 bytes". The units are decimal, each one 1000 times the
    // one before.
    if (bytes <= 0)
        return QStringLiteral("0 bytes");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // Tenths of the unit, rounded; a figure that rounds up to 1000 takes the next unit.
    const quint64 value = quint64(bytes);
    quint64 unit = 1000;
    int index = 0;
    // Trace: 999,950 bytes gives (999,950 + 50) / 100 = 10,000 tenths of a kB, which is 1000.0 kB,
    // so the loop moves on. In MB it gives (999,950 + 50,000) / 100,000 = 10 tenths, shown as "1.0
    // MB".
    quint64 tenths = (value + unit / 20) / (unit / 10);
    // EB is the last unit and takes any figure that reaches it.
    while (tenths >= 10000 && index + 1 < int(std::size(units))) {
        unit *= 1000;
        ++index;
        tenths = (value + unit / 20) / (unit / 10);
    }
    return QStringLiteral("%1.%2 %3")
        .arg(tenths / 10)
        .arg(tenths % 10)
        .arg(QLatin1String(units[index]));
}

QString timeLeftText(qint64 seconds)
{
    // A negative estimate reads as 0 s. Each text shows two units and truncates the rest, e.g.
    // 3725 seconds gives "1 h 2 min left".
    seconds = qMax<qint64>(seconds, 0);
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QSize FileNameLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    const int margins = contentsMargins().left() + contentsMargins().right();
    // The minimum width is the smaller of QLabel's own and twelve average characters plus the
    // margins. A long name therefore lets the row grow narrower, and the name is elided.
    size.setWidth(
        qMin(size.width(), fontMetrics().averageCharWidth() * kNameMinimumChars + margins));
    return size;
}

QString FileNameLabel::shownText() const
{
    // The middle of the name gives way to an ellipsis, so both its start and its extension stay in
    // view.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void FileNameLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Painted here so that the elided text is drawn instead of the full one; visualAlignment
    // mirrors the alignment in a right-to-left layout.
    style()->drawItemText(&painter, contentsRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

DownloadRow::DownloadRow(DownloadItem* item, ShellOpen& shell, std::function<qint64()> now,
                         QWidget* parent)
    : QFrame(parent), name(new FileNameLabel(this)), progress(new QProgressBar(this)),
      sizeText(new QLabel(this)), speedText(new QLabel(this)), notice(new QLabel(this)),
      cancelButton(rowButton(QStringLiteral("Cancel"), QStringLiteral("cancel"), this)),
      openButton(rowButton(QStringLiteral("Open"), QStringLiteral("open"), this)),
      folderButton(rowButton(QStringLiteral("Open folder"), QStringLiteral("openFolder"), this)),
      retryButton(rowButton(QStringLiteral("Retry"), QStringLiteral("retry"), this)),
      removeButton(rowButton(QStringLiteral("Remove"), QStringLiteral("remove"), this)),
      item_(item), shell_(shell), now_(std::move(now)), ticker_(new QTimer(this))
{
    setFrameShape(QFrame::StyledPanel);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    sizeText->setTextFormat(Qt::PlainText);
    sizeText->setWordWrap(true);
    speedText->setTextFormat(Qt::PlainText);
    speedText->setWordWrap(true);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    notice->hide();
    progress->setTextVisible(false);
    removeButton->setToolTip(QStringLiteral("Remove from the list"));
    // One column of buttons of one width, whichever of them a state shows.
    int buttonWidth = 0;
    // The widest size hint of the five buttons becomes each button's minimum width.
    for (QPushButton* b : buttons())
        buttonWidth = qMax(buttonWidth, b->sizeHint().width());
    for (QPushButton* b : buttons())
        b->setMinimumWidth(buttonWidth);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(progress);
    text->addWidget(sizeText);
    text->addWidget(speedText);
    text->addWidget(notice);
    text->addStretch();
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons())
        column->addWidget(b);
    column->addStretch();
    auto* layout = new QHBoxLayout(this);
    // Stretch 1 gives the text column all the extra width, while the buttons keep their own width.
    layout->addLayout(text, 1);
    layout->addLayout(column);

    ticker_->setInterval(kTickMs);
    connect(ticker_, &QTimer::timeout, this, &DownloadRow::handleItemChanged);
    // Cancel and Retry go straight to the item, whose changed signal then redraws the row.
    connect(cancelButton, &QPushButton::clicked, item_, &DownloadItem::cancel);
    connect(retryButton, &QPushButton::clicked, item_, &DownloadItem::retry);
    connect(openButton, &QPushButton::clicked, this, [this] {
        openWithDesktop(item_->filePath(), QStringLiteral("No application can open this file."));
    });
    connect(folderButton, &QPushButton::clicked, this, [this] {
        openWithDesktop(QFileInfo(item_->filePath()).absolutePath(),
                        QStringLiteral("No application can open this folder."));
    });
    // The row only asks; the window checks whether it may go.
    connect(removeButton, &QPushButton::clicked, this, [this] { emit removeRequested(this); });
    connect(item_, &DownloadItem::changed, this, &DownloadRow::handleItemChanged);
    // The item's present state is shown at once, before any changed signal comes.
    handleItemChanged();
}

QList<QPushButton*> DownloadRow::buttons() const
{
    return {cancelButton, openButton, folderButton, retryButton, removeButton};
}

// Finished, Cancelled and Failed all count as ended.
bool DownloadRow::hasEnded() const { return item_->state() != DownloadItem::State::Running; }

QPushButton* DownloadRow::firstButton() const
{
    // buttons() lists the buttons in column order, so the first one not hidden is the topmost
    // shown.
    for (QPushButton* b : buttons())
        if (!b->isHidden())
            return b;
    return nullptr;
}

void DownloadRow::openWithDesktop(const QString& path, const QString& failure)
{
    const bool opened = shell_.open(path);
    // A success clears a notice left by an earlier failure.
    notice->setText(opened ? QString() : failure);
    notice->setVisible(!opened);
}

// The file's name, the path as its tip and description; a finished download may have
// taken another name than the one chosen.
void DownloadRow::showName()
{
    const QString path = item_->filePath();
    // Nothing is set again while the path stays the same, so a tick leaves the texts and
    // accessible names alone.
    if (path == shownPath_)
        return;
    shownPath_ = path;
    const QString fileName = QFileInfo(path).fileName();
    name->setText(fileName);
    name->setToolTip(path);
    name->setAccessibleDescription(path);
    progress->setAccessibleName(QStringLiteral("Progress of %1").arg(fileName));
    // Each button's accessible name carries the file name, e.g. "Open report.pdf", so a screen
    // reader can tell the rows apart.
    for (QPushButton* b : buttons())
        b->setAccessibleName(QStringLiteral("%1 %2").arg(b->text(), fileName));
}

// One more point of (time, bytes received). The first point is the first report of data:
// what arrived before it (while the save prompt was open, say) came in no known time.
void DownloadRow::sample()
{
    const qint64 time = now_();
    const qint64 bytes = item_->receivedBytes();
    // A byte count or a time below the last point's, as after a retry, drops every point.
    if (!samples_.isEmpty() && (bytes < samples_.last().bytes || time < samples_.last().time))
        samples_.clear();  // started again
    // No point is kept until some bytes have arrived.
    if (bytes <= 0)
        return;
    // Two reports in the same millisecond merge into one point, so no two points share a time.
    if (!samples_.isEmpty() && samples_.last().time == time)
        samples_.last().bytes = bytes;
    else
        samples_.append({time, bytes});
    // One point at or before the start of the averaging span is kept, to measure from.
    while (samples_.size() > 2 && samples_.at(1).time <= time - kAverageMs)
        samples_.removeFirst();
}

double DownloadRow::bytesPerSecond() const
{
    // -1 means there is no figure yet: fewer than two points, or less than a second between the
    // first and the last.
    if (samples_.size() < 2)
        return -1;
    const Sample& first = samples_.first();
    const Sample& last = samples_.last();
    if (last.time - first.time < kFirstFigureMs)
        return -1;
    // Trace: 2,000,000 bytes at 500 ms and 8,000,000 bytes at 3500 ms give 6,000,000 × 1000 / 3000
    // = 2,000,000 bytes per second, shown as "2.0 MB/s".
    return double(last.bytes - first.bytes) * 1000.0 / double(last.time - first.time);
}

void DownloadRow::handleItemChanged()
{
    showName();
    const DownloadItem::State state = item_->state();
    const qint64 received = item_->receivedBytes();
    const qint64 total = item_->totalBytes();
    const bool running = state == DownloadItem::State::Running;
    const bool finished = state == DownloadItem::State::Finished;

    // The buttons of the new state show before the old ones hide, so a hidden focused
    // button does not send the keyboard off to another row.
    QWidget* focused = window()->focusWidget();
    // The focus is read before any button changes, because hiding a button moves the focus.
    const bool focusInRow = focused && isAncestorOf(focused);
    const QList<std::pair<QPushButton*, bool>> shown = {
        {cancelButton, running},
        {openButton, finished},
        {folderButton, finished},
        {retryButton,
         state == DownloadItem::State::Failed || state == DownloadItem::State::Cancelled},
        {removeButton, !running},
    };
    for (const auto& [button, show] : shown)
        if (show)
            button->show();
    for (const auto& [button, show] : shown)
        if (!show)
            button->hide();
    // The focus moves only when it was on a button of this row that has just been hidden; it goes
    // to the row's first button that is shown.
    if (focusInRow && focused->isHidden())
        if (QPushButton* first = firstButton())
            first->setFocus(Qt::OtherFocusReason);

    // The speed line shows only while the download runs. The bar stays, full, on a finished
    // download and is hidden on a failed or cancelled one.
    speedText->setVisible(running);
    progress->setVisible(running || finished);
    // A notice from Open or Open folder stays only while the download is finished.
    if (!finished)
        notice->hide();

    switch (state) {
        case DownloadItem::State::Running: {
            if (total > 0) {
                progress->setRange(0, kBarSteps);
                // Trace: 250 of 1000 bytes gives 250 × 1000 / 1000 = step 250. qBound keeps a
                // received count above the total at the full bar.
                progress->setValue(
                    int(qBound<qint64>(0, received * kBarSteps / total, qint64(kBarSteps))));
                sizeText->setText(QStringLiteral("%1 of %2")
                                      .arg(downloadSizeText(received), downloadSizeText(total)));
            } else {
                progress->setRange(0, 0);  // the size is unknown: a busy bar
                sizeText->setText(downloadSizeText(received));
            }
            sample();
            const double speed = bytesPerSecond();
            QString text;
            if (speed >= 0) {
                text = downloadSizeText(qint64(speed)) + QStringLiteral("/s");
                // The time left needs a known total still ahead and a positive speed, and it is
                // rounded to the nearest second. For example, 3,000,000 bytes left at 2,000,000
                // bytes per second gives 1.5 + 0.5, so 2 s.
                if (total > received && speed > 0)
                    text += QStringLiteral(", ")
                            + timeLeftText(qint64(double(total - received) / speed + 0.5));
            }
            speedText->setText(text);
            break;
        }
        case DownloadItem::State::Finished:
            progress->setRange(0, kBarSteps);
            progress->setValue(kBarSteps);
            sizeText->setText(QStringLiteral("Finished, %1").arg(downloadSizeText(received)));
            break;
        case DownloadItem::State::Cancelled:
            sizeText->setText(QStringLiteral("Cancelled"));
            break;
        case DownloadItem::State::Failed:
            sizeText->setText(QStringLiteral("Failed: %1").arg(item_->failureReason()));
            break;
    }
    // The ticker runs only while the download runs. Stopping it also drops the points, so a retry
    // measures its speed afresh.
    if (running) {
        if (!ticker_->isActive())
            ticker_->start();
    } else {
        ticker_->stop();
        samples_.clear();
    }
}

// Without a clock the window uses a steady one started here, and the exit prompt is the Yes/No
// box.
DownloadsWindow::DownloadsWindow(ShellOpen& shell, std::function<qint64()> now, QWidget* parent)
    : QWidget(parent, Qt::Window), clearButton(new QPushButton(QStringLiteral("Clear List"))),
      shell_(shell), now_(now ? std::move(now) : steadyClock()), cancelPrompt_(askCancelDownloads),
      scroll_(new QScrollArea(this)), inner_(new QWidget), list_(new QVBoxLayout),
      empty_(new QLabel(QStringLiteral("No downloads yet.")))
{
    setObjectName(QStringLiteral("Downloads"));
    empty_->setObjectName(QStringLiteral("emptyList"));
    setWindowTitle(QStringLiteral("Downloads"));
    resize(520, 380);
    auto* innerLayout = new QVBoxLayout(inner_);
    innerLayout->addLayout(list_);
    innerLayout->addWidget(empty_);
    innerLayout->addStretch();
    scroll_->setWidget(inner_);
    // A resizable widget makes inner_ follow the viewport's width, so the rows fill it.
    scroll_->setWidgetResizable(true);
    // The window is never narrower than a row with its buttons: they stay in view.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setAccessibleName(QStringLiteral("Downloads of this session"));
    // Tab goes from button to button, and the list scrolls to the one with the focus.
    scroll_->setFocusPolicy(Qt::NoFocus);

    clearButton->setObjectName(QStringLiteral("clearList"));
    clearButton->setAutoDefault(true);
    const QString clearTip = QStringLiteral("Remove every download that has ended from the list");
    clearButton->setToolTip(clearTip);
    clearButton->setAccessibleDescription(clearTip);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 6, 6, 6);
    bottom->addStretch();
    bottom->addWidget(clearButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroll_);
    layout->addLayout(bottom);

    auto* closeWindow = new QAction(this);
    closeWindow->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // The window shortcut context lets Esc and Ctrl+W close the window from any widget in it.
    closeWindow->setShortcutContext(Qt::WindowShortcut);
    addAction(closeWindow);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    connect(clearButton, &QPushButton::clicked, this, &DownloadsWindow::clearEnded);
    // Sets the empty label, the Tab order and Clear List for a list with no rows.
    rowsChanged();
}

DownloadsWindow::~DownloadsWindow() = default;

void DownloadsWindow::addDownload(DownloadItem* item)
{
    // Whether the window was hidden is read before show(), for the focus choice below.
    const bool opening = isHidden();
    auto* row = new DownloadRow(item, shell_, now_);
    // The row becomes the item's parent, so deleting the row deletes the item with it.
    item->setParent(row);
    // Index 0 puts the newest download at the top.
    list_->insertWidget(0, row);
    connect(row, &DownloadRow::removeRequested, this, &DownloadsWindow::removeRow);
    // Any change may end an item, so Clear List is checked again on each change.
    connect(item, &DownloadItem::changed, this, &DownloadsWindow::updateClearButton);
    rowsChanged();
    show();
    raise();
    // The keyboard goes to the new row, unless the user is at work in the list.
    QWidget* focused = focusWidget();
    if (opening || !focused || !inner_->isAncestorOf(focused))
        focusNewest();
}

void DownloadsWindow::present()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    focusNewest();
}

void DownloadsWindow::focusNewest()
{
    // The list scrolls to the top, where the newest row is.
    scroll_->verticalScrollBar()->setValue(0);
    const QList<DownloadRow*> all = rows();
    // The newest row's first shown button takes the focus; failing that, Clear List takes it when
    // it is enabled.
    if (QPushButton* first = all.isEmpty() ? nullptr : all.first()->firstButton())
        first->setFocus(Qt::OtherFocusReason);
    else if (clearButton->isEnabled())
        clearButton->setFocus(Qt::OtherFocusReason);
}

void DownloadsWindow::removeRow(DownloadRow* row)
{
    const QList<DownloadRow*> all = rows();
    const qsizetype index = all.indexOf(row);
    // A row that is not in the list, or is still running, is never removed.
    if (index < 0 || !row->hasEnded())
        return;
    QWidget* focused = focusWidget();
    // Whether the focus was inside the row is read before the row is hidden, since hiding moves
    // the focus.
    const bool hadFocus = focused && row->isAncestorOf(focused);
    list_->removeWidget(row);
    row->hide();
    // The remove button that asked may still be in its click.
    row->deleteLater();
    // After any removal the empty label reads "No downloads." instead of "No downloads yet."
    empty_->setText(QStringLiteral("No downloads."));
    rowsChanged();
    if (!hadFocus)
        return;
    // The keyboard moves on to the row that took its place, or the one above.
    const QList<DownloadRow*> left = rows();
    // Trace: removing index 1 of three rows leaves two, and left.value(1) is the old third row.
    // Removing index 2, the last, falls back to left.value(1), the row above. With no rows left,
    // next is null.
    DownloadRow* next = left.value(index, left.value(index - 1));
    if (QPushButton* button = next ? next->firstButton() : nullptr)
        button->setFocus(Qt::OtherFocusReason);
    else if (clearButton->isEnabled())
        clearButton->setFocus(Qt::OtherFocusReason);
}

void DownloadsWindow::clearEnded()
{
    QWidget* focused = focusWidget();
    bool hadFocus = false;
    // rows() returns a list built before the loop, so taking widgets out of the layout does not
    // disturb the iteration.
    for (DownloadRow* row : rows()) {
        if (!row->hasEnded())
            continue;
        hadFocus = hadFocus || (focused && row->isAncestorOf(focused));
        list_->removeWidget(row);
        row->hide();
        // Deleted later, as in removeRow, rather than at once.
        row->deleteLater();
    }
    empty_->setText(QStringLiteral("No downloads."));
    rowsChanged();
    // The focus is placed anew when it was in a removed row, or on Clear List, which may just have
    // been disabled.
    if (hadFocus || focused == clearButton)
        focusNewest();
}

// Tab runs through the rows as they are shown, newest first, then to Clear List.
void DownloadsWindow::rowsChanged()
{
    const QList<DownloadRow*> all = rows();
    QWidget* previous = nullptr;
    for (DownloadRow* row : all) {
        for (QPushButton* b : row->buttons()) {
            // The buttons of all rows are chained in the order they are shown, hidden ones
            // included; Qt's Tab skips a hidden button.
            if (previous)
                QWidget::setTabOrder(previous, b);
            previous = b;
        }
    }
    if (previous)
        QWidget::setTabOrder(previous, clearButton);
    updateClearButton();
    empty_->setVisible(all.isEmpty());
    // The scroll area is at least as wide as the widest row's minimum, plus its frame on both
    // sides and a vertical scroll bar. With the horizontal bar off, no button is cut off.
    scroll_->setMinimumWidth(inner_->minimumSizeHint().width() + 2 * scroll_->frameWidth()
                             + scroll_->verticalScrollBar()->sizeHint().width());
}

void DownloadsWindow::updateClearButton()
{
    const QList<DownloadRow*> all = rows();
    // Enabled while at least one row has ended.
    clearButton->setEnabled(
        std::any_of(all.cbegin(), all.cend(), [](const DownloadRow* r) { return r->hasEnded(); }));
}

QList<DownloadRow*> DownloadsWindow::rows() const
{
    QList<DownloadRow*> result;
    // Only layout items that hold a DownloadRow are counted.
    for (int i = 0; i < list_->count(); ++i)
        if (auto* row = qobject_cast<DownloadRow*>(list_->itemAt(i)->widget()))
            result.append(row);
    return result;
}

int DownloadsWindow::runningCount() const
{
    int running = 0;
    for (const DownloadRow* row : rows())
        running += row->item()->state() == DownloadItem::State::Running;
    return running;
}

bool DownloadsWindow::mayExit(QWidget* parent)
{
    const int running = runningCount();
    if (running == 0)
        return true;
    // With no prompt, or with No, the exit is refused and the downloads go on.
    if (!cancelPrompt_ || !cancelPrompt_(parent, running))
        return false;
    // After Yes every download is cancelled and the exit may go ahead.
    cancelAll();
    return true;
}

void DownloadsWindow::cancelAll()
{
    for (DownloadRow* row : rows())
        row->item()->cancel();
}
