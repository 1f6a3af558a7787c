#include "engine/printjob.h"
#include "engine/logging.h"

#include "platform/prompts.h"

#include <QPageRanges>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineView>

PrintJob::PrintJob(EnginePrompts* prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

PrintJob::~PrintJob() = default;

void PrintJob::start(QWebEngineView* view, const std::function<bool()>& printable)
{
    if (busy_) {
        qCInfo(lcEngine) << "print skipped: a job is under way";
        return;
    }
    // Busy from the prompt on: a modal prompt lets the page ask to print again meanwhile.
    busy_ = true;
    const QPointer<QWebEngineView> guard(view);
    printer_ = prompts_->askPrinter(view);
    if (!printer_ || !guard || !guard->page() || !printable()) {
        finish();
        return;
    }
    view_ = view;
    connect(view, &QWebEngineView::printFinished, this, &PrintJob::finish);
    connect(view->page(), &QWebEnginePage::pdfPrintingFinished, this, &PrintJob::finish);
    // Qt's PDF output gets the engine's own PDF, whose text stays text; view->print would
    // paint pictures of the pages. A real printer still gets those pictures.
    if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        view->page()->printToPdf(printer_->outputFileName(), printer_->pageLayout(),
                                 printer_->pageRanges());
        return;
    }
    view->print(printer_.get());
}

void PrintJob::finish()
{
    if (view_) {
        view_->disconnect(this);
        if (view_->page())
            view_->page()->disconnect(this);
    }
    view_.clear();
    printer_.reset();
    busy_ = false;
}
