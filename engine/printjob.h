#pragma once
// One print of a pane's page at a time: the print prompt, then the engine's own PDF for a
// PDF file (its text stays text) or the view's pictures of the pages for a printer. The
// printer lives until the engine reports the job over.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class EnginePrompts;
class QPrinter;
class QWebEngineView;

class PrintJob : public QObject {
    Q_OBJECT
public:
    // The prompts are not owned and must outlive the job.
    explicit PrintJob(EnginePrompts* prompts, QObject* parent = nullptr);
    ~PrintJob() override;

    // Asks for a printer and prints the view's page, unless a job is under way. The prompt
    // is modal and the page may change meanwhile: printable says whether there is still a
    // document to print when the user has answered.
    void start(QWebEngineView* view, const std::function<bool()>& printable);
    bool busy() const { return busy_; }

private:
    void finish();

    EnginePrompts* const prompts_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QWebEngineView> view_;
    bool busy_ = false;
};
