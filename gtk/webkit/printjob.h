#pragma once
// One print at a time, from the print prompt until WebKitGTK reports the operation over.
// A page's own print request (window.print()) takes the same way.
//
// The prompt only asks (the operation's print settings and page setup hold the answer);
// the job prints, and only when the view is still there when the user has answered: an
// operation whose view went while its dialog was open would print through a view that is
// no more. WebKitGTK's operation does not outlive its view: destroying the view, or the
// view's web process ending, ends a print under way at once, with nothing written, and
// another page shown meanwhile cuts the print short; the engine calls each of these
// "finished". The job tells them apart, and says so. A Stop lets the print finish.
//
// So a pane that lets go of its view while the engine prints hands the view to the job
// (keepUntilOver): out of sight, it lives until the print is over, and goes then. A job
// deleted meanwhile leaves the view and the operation to finish by themselves.
#include <QObject>

#include <functional>

class EnginePrompts;
typedef struct _GError GError;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitPrintOperation WebKitPrintOperation;
typedef struct _WebKitWebView WebKitWebView;

class PrintJob : public QObject {
    Q_OBJECT
public:
    // The prompts are not owned and must outlive the job.
    explicit PrintJob(EnginePrompts* prompts, QObject* parent = nullptr);
    ~PrintJob() override;

    // Routes the view's own print requests to print, which the pane answers as it answers
    // its Print command, once the request is over; watches the view's web process.
    void attach(WebKitWebView* view, std::function<void()> print);
    void detach();
    // Asks the prompt how to print view's page and prints it, unless a print is under way.
    // The prompt is modal and the page may change meanwhile: printable, when given, says
    // whether there is still a document to print when the user has answered.
    void start(WebKitWebView* view, GtkWindow* parent, std::function<bool()> printable = {});
    // From the prompt until the job is over.
    bool busy() const { return busy_; }
    // The engine prints, past the prompt: destroying the view now loses the print.
    bool printing() const { return printing_; }
    // The engine prints view's page.
    bool prints(const WebKitWebView* view) const
    {
        return printing_ && view && view == printedView_;
    }
    // Gives the print up: the job ends now, unprinted. The engine goes on with it until the
    // view goes, which then writes nothing (Exit without printing).
    void giveUp();
    // Takes the caller's reference to view, the printed one its pane lets go of: destroyed
    // now, unless the engine prints it; then once the print is over.
    void keepUntilOver(WebKitWebView* view);

Q_SIGNALS:
    // The job is over, once: printed (a PDF file written whole, or the pages sent to the
    // printer) or not. Why not, in words for the user; empty when the user chose it
    // (cancelled the prompt, gave the print up).
    void finished(bool printed, const QString& why);

private:
    void handleOperationFailed(const GError* error);
    void handleOperationFinished();
    void end(bool printed, const QString& why = {});
    void letGoOfOperation();
    void watchView(WebKitWebView* view);
    void leaveKeptViewToFinish();
    static void quieten(WebKitWebView* view);
    void letGoOfKeptView();

    EnginePrompts* const prompts_;
    WebKitWebView* view_ = nullptr;
    std::function<void()> print_;
    // Counts the attached views and the jobs: a late answer for an earlier one is dropped.
    quint64 attached_ = 0;
    quint64 job_ = 0;
    WebKitPrintOperation* operation_ = nullptr;
    // The view being printed; null once it is gone.
    WebKitWebView* printedView_ = nullptr;
    // The printed view its pane let go of, with the reference it gave.
    WebKitWebView* keptView_ = nullptr;
    bool busy_ = false;
    bool printing_ = false;
    bool failed_ = false;
    bool processGone_ = false;
    bool wentElsewhere_ = false;
    QString failure_;
};
