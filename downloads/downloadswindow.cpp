#include "downloads/downloadswindow.h"

#include "platform/downloaditem.h"
#include "platform/shellopen.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

namespace {

// The speed is measured over at least this long, so it does not flicker.
constexpr qint64 kSampleMs = 1000;
constexpr int kBarSteps = 1000;

QPushButton* rowButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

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
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

}

QString downloadSizeText(qint64 bytes)
{
    return QLocale::c().formattedDataSize(qMax<qint64>(bytes, 0), 1,
                                          QLocale::DataSizeTraditionalFormat);
}

QString timeLeftText(qint64 seconds)
{
    seconds = qMax<qint64>(seconds, 0);
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

DownloadRow::DownloadRow(DownloadItem* item, ShellOpen& shell, std::function<qint64()> now,
                         QWidget* parent)
    : QFrame(parent), name(new QLabel(this)), progress(new QProgressBar(this)),
      sizeText(new QLabel(this)), speedText(new QLabel(this)),
      cancelButton(rowButton(QStringLiteral("Cancel"), QStringLiteral("cancel"), this)),
      openButton(rowButton(QStringLiteral("Open"), QStringLiteral("open"), this)),
      folderButton(rowButton(QStringLiteral("Open folder"), QStringLiteral("openFolder"), this)),
      retryButton(rowButton(QStringLiteral("Retry"), QStringLiteral("retry"), this)), item_(item),
      shell_(shell), now_(std::move(now))
{
    setFrameShape(QFrame::StyledPanel);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    sizeText->setTextFormat(Qt::PlainText);
    sizeText->setWordWrap(true);
    speedText->setTextFormat(Qt::PlainText);
    progress->setTextVisible(false);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(progress);
    text->addWidget(sizeText);
    text->addWidget(speedText);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {cancelButton, openButton, folderButton, retryButton})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(text, 1);
    layout->addLayout(buttons);

    connect(cancelButton, &QPushButton::clicked, item_, &DownloadItem::cancel);
    connect(retryButton, &QPushButton::clicked, item_, &DownloadItem::retry);
    connect(openButton, &QPushButton::clicked, this, [this] { shell_.open(item_->filePath()); });
    connect(folderButton, &QPushButton::clicked, this,
            [this] { shell_.open(QFileInfo(item_->filePath()).absolutePath()); });
    connect(item_, &DownloadItem::changed, this, &DownloadRow::handleItemChanged);
    handleItemChanged();
}

// The file's name, and the path as its tip; a finished download may have taken another name
// than the one chosen.
void DownloadRow::showName()
{
    const QString path = item_->filePath();
    if (path == shownPath_)
        return;
    shownPath_ = path;
    const QString fileName = QFileInfo(path).fileName();
    name->setText(fileName);
    name->setToolTip(path);
    progress->setAccessibleName(QStringLiteral("Progress of %1").arg(fileName));
    for (QPushButton* b : {cancelButton, openButton, folderButton, retryButton})
        b->setAccessibleName(QStringLiteral("%1 %2").arg(b->text(), fileName));
}

// The speed over the last whole sampling interval; the time left follows from it.
void DownloadRow::sample()
{
    const qint64 time = now_();
    const qint64 bytes = item_->receivedBytes();
    if (sampleTime_ < 0 || bytes < sampleBytes_) {
        sampleTime_ = time;
        sampleBytes_ = bytes;
        bytesPerSecond_ = -1;
        return;
    }
    if (time - sampleTime_ < kSampleMs)
        return;
    bytesPerSecond_ = double(bytes - sampleBytes_) * 1000.0 / double(time - sampleTime_);
    sampleTime_ = time;
    sampleBytes_ = bytes;
}

void DownloadRow::handleItemChanged()
{
    showName();
    const DownloadItem::State state = item_->state();
    const qint64 received = item_->receivedBytes();
    const qint64 total = item_->totalBytes();
    const bool running = state == DownloadItem::State::Running;
    cancelButton->setVisible(running);
    openButton->setVisible(state == DownloadItem::State::Finished);
    folderButton->setVisible(state == DownloadItem::State::Finished);
    retryButton->setVisible(state == DownloadItem::State::Failed);
    speedText->setVisible(running);
    progress->setVisible(running || state == DownloadItem::State::Finished);

    switch (state) {
        case DownloadItem::State::Running: {
            if (total > 0) {
                progress->setRange(0, kBarSteps);
                progress->setValue(
                    int(qBound<qint64>(0, received * kBarSteps / total, qint64(kBarSteps))));
                sizeText->setText(QStringLiteral("%1 of %2")
                                      .arg(downloadSizeText(received), downloadSizeText(total)));
            } else {
                progress->setRange(0, 0);  // the size is unknown: a busy bar
                sizeText->setText(downloadSizeText(received));
            }
            sample();
            QString speed;
            if (bytesPerSecond_ >= 0) {
                speed = downloadSizeText(qint64(bytesPerSecond_)) + QStringLiteral("/s");
                if (total > 0 && bytesPerSecond_ > 0)
                    speed += QStringLiteral(", ")
                             + timeLeftText(qint64((total - received) / bytesPerSecond_ + 0.5));
            }
            speedText->setText(speed);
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
    if (!running) {
        sampleTime_ = -1;
        bytesPerSecond_ = -1;
    }
}

DownloadsWindow::DownloadsWindow(ShellOpen& shell, std::function<qint64()> now, QWidget* parent)
    : QWidget(parent, Qt::Window), shell_(shell), now_(now ? std::move(now) : steadyClock()),
      cancelPrompt_(askCancelDownloads), list_(new QVBoxLayout),
      empty_(new QLabel(QStringLiteral("No downloads yet.")))
{
    setObjectName(QStringLiteral("Downloads"));
    setWindowTitle(QStringLiteral("Downloads"));
    resize(520, 380);
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->addLayout(list_);
    innerLayout->addWidget(empty_);
    innerLayout->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(QStringLiteral("Downloads of this session"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

DownloadsWindow::~DownloadsWindow() = default;

void DownloadsWindow::addDownload(DownloadItem* item)
{
    auto* row = new DownloadRow(item, shell_, now_);
    item->setParent(row);
    list_->insertWidget(0, row);
    empty_->hide();
    show();
    raise();
}

QList<DownloadRow*> DownloadsWindow::rows() const
{
    QList<DownloadRow*> result;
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
    if (!cancelPrompt_ || !cancelPrompt_(parent, running))
        return false;
    for (DownloadRow* row : rows())
        row->item()->cancel();
    return true;
}
