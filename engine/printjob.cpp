/*
 * Prints one page at a time. start asks for a printer, then either has the engine write a PDF file
 * directly or turns the engine's PDF bytes into page pictures for the printer (paintPdfPages).
 * busy_ and a job number keep late callbacks away from a newer job. The page going elsewhere or
 * losing its renderer abandons the job. A Stop asked during printing waits until finish, which
 * resets everything before emitting finished. waitUntilPdfMade runs events until the engine is
 * past making the PDF.
 */
#include "engine/printjob.h"
#include "engine/logging.h"

#include "platform/prompts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPageRanges>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTimer>
#include <QWebEnginePage>

#include <utility>

PrintJob::PrintJob(EnginePrompts* prompts, QObject* parent)
    : QObject(parent), prompts_(prompts), goneElsewhere_(new QTimer(this))
{
    goneElsewhere_->setSingleShot(true);
    goneElsewhere_->setInterval(kGoneElsewhereMs);
    connect(goneElsewhere_, &QTimer::timeout, this, &PrintJob::abandon);
}

PrintJob::~PrintJob() = default;

void PrintJob::start(QWebEnginePage* page, QWidget* promptParent,
                     const std::function<bool()>& printable)
{
    if (busy_) {
        qCInfo(lcEngine) << "print skipped: a job is under way";
        return;
    }
    // Busy from the prompt on: a modal prompt lets the page ask to print again meanwhile.
    busy_ = true;
    // Example: job 1 is abandoned and job 2 started; job 1's late PDF arrives with number 1 and
    // handlePdf drops it.
    const quint64 job = ++job_;
    // The modal prompt runs events, so the page may be deleted before it returns.
    const QPointer<QWebEnginePage> guard(page);
    printer_ = prompts_->askPrinter(promptParent);
    if (!printer_ || !guard || !printable()) {
        finish(false);
        return;
    }
    page_ = page;
    // Each new load restarts the single-shot timer; a job still under way kGoneElsewhereMs after
    // the last one is abandoned.
    connect(page, &QWebEnginePage::loadStarted, goneElsewhere_, qOverload<>(&QTimer::start));
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &PrintJob::abandon);
    // Lets waitUntilPdfMade hold on while the engine is still taking up the request.
    pdfAsked_.start();
    // A PDF printer with a file name needs no painting: the engine writes that file itself.
    if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        filePath_ = printer_->outputFileName();
        connect(page, &QWebEnginePage::pdfPrintingFinished, this,
                &PrintJob::handlePagePdfPrintingFinished);
        page->printToPdf(filePath_, printer_->pageLayout(), printer_->pageRanges());
        return;
    }
    // A printer gets pictures of the engine's PDF pages. The engine's own way to a printer
    // (QWebEngineView::print) fails hard when the page stops before the PDF is made.
    page->printToPdf(
        [job, self = QPointer<PrintJob>(this)](const QByteArray& pdf) {
            // The job may be deleted before the engine answers.
            if (self)
                self->handlePdf(job, pdf);
        },
        printer_->pageLayout(), printer_->pageRanges());
}

void PrintJob::stopPage(QWebEnginePage* page)
{
    // Stopping the printed page now could cut the PDF short; finish stops it afterwards.
    if (printing() && page == page_)
        stopAfter_ = true;
    else if (page)
        page->triggerAction(QWebEnginePage::Stop);
}

void PrintJob::waitUntilPdfMade()
{
    const auto takingUp = [this] {
        return pdfAsked_.isValid() && pdfAsked_.elapsed() < kEngineTakesUpMs;
    };
    if (!printing() && !takingUp())
        return;
    // Not an event loop of its own: an application quitting meanwhile would end it early.
    QTimer wakeUp;
    // Wakes the WaitForMoreEvents loop every 10 ms so the time limits are checked even when no
    // other event comes.
    wakeUp.start(10);
    QElapsedTimer waited;
    waited.start();
    // Waits at most kGoneElsewhereMs for a job still printing, and at least until the engine has
    // had kEngineTakesUpMs since it was asked.
    while ((printing() && waited.elapsed() < kGoneElsewhereMs) || takingUp())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents
                                        | QEventLoop::ExcludeUserInputEvents);
}

void PrintJob::abandon()
{
    // Nothing to abandon before the prompt has handed over a page or after the job ended.
    if (!busy_ || !page_)
        return;
    qCInfo(lcEngine)
        << "print abandoned: the page went elsewhere, lost its renderer or was given up";
    finish(false);
}

void PrintJob::handlePagePdfPrintingFinished(const QString& filePath, bool success)
{
    // The page may report another printToPdf call's file.
    if (filePath == filePath_)
        finish(success);
}

void PrintJob::handlePdf(quint64 job, const QByteArray& pdf)
{
    if (job != job_ || !busy_ || !printer_)
        return;
    finish(!pdf.isEmpty() && paintPdfPages(pdf, printer_.get()));
}

void PrintJob::finish(bool success)
{
    goneElsewhere_->stop();
    // Kept aside because page_ is cleared before the deferred Stop runs.
    const QPointer<QWebEnginePage> page = page_;
    if (page)
        page->disconnect(this);
    page_.clear();
    if (std::exchange(stopAfter_, false) && page)
        page->triggerAction(QWebEnginePage::Stop);
    filePath_.clear();
    printer_.reset();
    busy_ = false;
    // Emitted last, with the job reset, so a handler may start another job.
    emit finished(success);
}

// As the engine's own way to a printer does: every page a picture at the printer's
// resolution, in the printer's page order, copies collated when it asks for that.
bool paintPdfPages(const QByteArray& pdf, QPrinter* printer)
{
    // QPdfDocument reads a file whole and at once.
    QTemporaryFile file;
    // Written and flushed before QPdfDocument opens the file by name.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        return false;
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() < 1)
        return false;

    QList<int> pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages.append(page);
    // Example: three pages printed last page first go 2, 1, 0.
    if (printer->pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    // Example: 2 copies of pages A and B print as A B A B when collated, otherwise as A A B B.
    const int copies = qMax(1, printer->copyCount());
    const int documentCopies = printer->collateCopies() ? copies : 1;
    const int pageCopies = printer->collateCopies() ? 1 : copies;
    // 72 points to the inch: at 600 dpi a point is about 8.33 dots.
    const qreal dotsPerPoint = printer->resolution() / 72.0;

    QPainter painter;
    bool first = true;
    for (int round = 0; round < documentCopies; ++round) {
        for (const int page : std::as_const(pages)) {
            for (int copy = 0; copy < pageCopies; ++copy) {
                const QSizeF points = document.pagePointSize(page);
                printer->setPageOrientation(points.width() > points.height()
                                                ? QPageLayout::Landscape
                                                : QPageLayout::Portrait);
                // The orientation is taken at begin() or at the next page.
                if (first ? !painter.begin(printer) : !printer->newPage())
                    return false;
                first = false;
                // Example: an A4 page of 595 by 842 points at 300 dpi gives an image of about 2479
                // by 3508 pixels, scaled down only if the printable room is smaller.
                const QSizeF room =
                    printer->pageLayout().pageSize().rectPixels(printer->resolution()).size();
                const QSize size =
                    (points * dotsPerPoint).scaled(room, Qt::KeepAspectRatio).toSize();
                const QImage image = document.render(page, size);
                if (image.isNull())
                    return false;
                painter.drawImage(0, 0, image);
            }
        }
    }
    // Ending the painter finishes the print job; its result is the result of the whole job.
    return painter.end();
}
