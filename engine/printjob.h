#pragma once
// One print of a pane's page at a time: the print prompt, then the engine's own PDF of the
// page, written as it is to a PDF file (its text stays text) or painted page by page onto a
// printer. The printer lives until the job is over.
//
// The engine forgets a job when the page loses its renderer before the PDF is made, and may
// forget one whose page goes elsewhere meanwhile: it never reports it. The job ends when the
// renderer goes, and at the latest kGoneElsewhereMs after the page went elsewhere, so the
// next Print always works. A page stopped while the engine makes its PDF brings the whole
// program down in the engine, and so does a page deleted meanwhile: the pane holds a Stop
// back until the job is over (printing()), and lets the job end before it deletes the page.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class EnginePrompts;
class QPrinter;
class QTimer;
class QWebEnginePage;
class QWidget;

class PrintJob : public QObject {
    Q_OBJECT
public:
    static constexpr int kGoneElsewhereMs = 10000;
    // The engine fails hard when the page goes in the first moments after it was asked for
    // the PDF, even for a job given up: seen here within 5 ms, never after 10 ms.
    static constexpr int kEngineTakesUpMs = 100;

    // The prompts are not owned and must outlive the job.
    explicit PrintJob(EnginePrompts* prompts, QObject* parent = nullptr);
    ~PrintJob() override;

    // Asks for a printer and prints the page, unless a job is under way. The prompt is modal
    // and the page may change meanwhile: printable says whether there is still a document
    // to print when the user has answered.
    void start(QWebEnginePage* page, QWidget* promptParent, const std::function<bool()>& printable);
    // The page went elsewhere or lost its renderer (the engine reports no job it had not
    // finished), or the user gives the print up: the job ends now, unprinted.
    void abandon();
    bool busy() const { return busy_; }
    // The engine is making the page's PDF for this job.
    bool printing() const { return busy_ && page_; }
    bool printingPage(const QWebEnginePage* page) const { return printing() && page_ == page; }
    // Stops the page: at once, or as soon as the job is over while the engine makes this
    // page's PDF.
    void stopPage(QWebEnginePage* page);
    // Lets the engine finish the PDF it is making, for at most kGoneElsewhereMs, and lets it
    // take up the last one asked for, given up or not, for kEngineTakesUpMs: the page must not
    // go meanwhile. Input to the windows waits until then.
    void waitUntilPdfMade();

signals:
    // The job is over: written, failed or abandoned.
    void finished(bool success);

private:
    void handlePagePdfPrintingFinished(const QString& filePath, bool success);
    void handlePdf(quint64 job, const QByteArray& pdf);
    void finish(bool success);

    EnginePrompts* const prompts_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QWebEnginePage> page_;
    QString filePath_;
    // Since the engine was last asked for a PDF.
    QElapsedTimer pdfAsked_;
    // Counts the jobs, so that an answer for an abandoned one is not taken for the next.
    quint64 job_ = 0;
    bool busy_ = false;
    bool stopAfter_ = false;
    // Runs from the page going elsewhere while the engine makes its PDF.
    QTimer* const goneElsewhere_;
};

// Paints each page of a PDF document onto the printer, as a picture at the printer's
// resolution; false when the document cannot be read or the printer cannot be painted on.
bool paintPdfPages(const QByteArray& pdf, QPrinter* printer);
