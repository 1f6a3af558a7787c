#pragma once
// One print at a time, from the print prompt until WebKit reports the operation over
// (finished or failed). A page's own print request (window.print()) takes the same way.
#include <QObject>

#include <functional>

class EnginePrompts;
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
    // its Print command.
    void attach(WebKitWebView* view, std::function<void()> print);
    void detach();
    // Asks the prompt to print view's page, unless a print is under way.
    void start(WebKitWebView* view, GtkWindow* parent);
    bool printing() const { return operation_ != nullptr; }

private:
    void end();

    EnginePrompts* const prompts_;
    WebKitWebView* view_ = nullptr;
    std::function<void()> print_;
    WebKitPrintOperation* operation_ = nullptr;
};
