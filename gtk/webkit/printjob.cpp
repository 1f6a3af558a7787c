#include "webkit/printjob.h"
#include "webkit/logging.h"

#include "webkit/prompts.h"

#include <QPointer>
#include <QTimer>

#include <utility>

#include <webkit2/webkit2.h>

PrintJob::PrintJob(EnginePrompts* prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

PrintJob::~PrintJob()
{
    detach();
    if (keptView_ && printing_)
        leaveKeptViewToFinish();
    letGoOfOperation();
    letGoOfKeptView();
}

void PrintJob::attach(WebKitWebView* view, std::function<void()> print)
{
    detach();
    view_ = view;
    print_ = std::move(print);
    ++attached_;
    watchView(view_);
    // Answered after the request is over: the page waits for its answer, and a dialog
    // opened inside the engine's signal would run while the view may go.
    g_signal_connect(
        view_, "print",
        G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer data) -> gboolean {
            auto* job = static_cast<PrintJob*>(data);
            QTimer::singleShot(0, job, [job, attached = job->attached_] {
                if (attached == job->attached_ && job->print_)
                    job->print_();
            });
            return TRUE;
        }),
        this);
}

void PrintJob::watchView(WebKitWebView* view)
{
    // Ends a print under way; the engine says so only after it reported the print over.
    // Only the printed view's: its pane may go on in another view meanwhile.
    g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
            auto* job = static_cast<PrintJob*>(data);
            if (view == job->printedView_)
                job->processGone_ = true;
        }),
        this);
    // Another document cuts a print under way short.
    g_signal_connect(
        view, "load-changed",
        G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
            auto* job = static_cast<PrintJob*>(data);
            if (event == WEBKIT_LOAD_COMMITTED && job->printing_ && view == job->printedView_)
                job->wentElsewhere_ = true;
        }),
        this);
}

void PrintJob::detach()
{
    if (!view_)
        return;
    g_signal_handlers_disconnect_by_data(view_, this);
    view_ = nullptr;
    print_ = nullptr;
    ++attached_;
}

void PrintJob::start(WebKitWebView* view, GtkWindow* parent, std::function<bool()> printable)
{
    if (busy_) {
        qCInfo(lcWebKit) << "print skipped: a print is under way";
        return;
    }
    // Busy from the prompt on: a modal prompt lets the page ask to print again meanwhile.
    busy_ = true;
    failed_ = false;
    processGone_ = false;
    wentElsewhere_ = false;
    failure_.clear();
    const quint64 job = ++job_;
    operation_ = webkit_print_operation_new(view);
    // Not the operation's "web-view": reading it takes a reference from the view.
    printedView_ = view;
    g_object_add_weak_pointer(G_OBJECT(printedView_), reinterpret_cast<gpointer*>(&printedView_));
    const QPointer<PrintJob> self(this);
    const bool print = prompts_->askPrint(parent, operation_);
    if (!self || job != job_)
        return;
    if (!print) {
        end(false);
        return;
    }
    if (!printedView_ || processGone_ || (printable && !printable())) {
        end(false, tr("The page was not printed: it closed before printing began."));
        return;
    }
    // The engine makes its pages as PDF only: asked for another file format, its web process
    // crashes.
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation_);
    const QString format = settings ? QString::fromUtf8(gtk_print_settings_get(
                               settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT))
                                    : QString();
    if (!format.isEmpty() && format.compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        end(false, tr("The page was not printed: it can be written to a PDF file only, not to "
                      "a file of the %1 format.")
                       .arg(format.toUpper()));
        return;
    }
    g_signal_connect(operation_, "failed",
                     G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                         static_cast<PrintJob*>(data)->handleOperationFailed(error);
                     }),
                     this);
    g_signal_connect(operation_, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer data) {
                         static_cast<PrintJob*>(data)->handleOperationFinished();
                     }),
                     this);
    printing_ = true;
    webkit_print_operation_print(operation_);
}

void PrintJob::giveUp()
{
    if (!busy_)
        return;
    qCInfo(lcWebKit) << "print given up";
    end(false);
}

void PrintJob::keepUntilOver(WebKitWebView* view)
{
    if (!printing_ || view != printedView_ || keptView_) {
        gtk_widget_destroy(GTK_WIDGET(view));
        g_object_unref(view);
        return;
    }
    keptView_ = view;
    // Out of its pane's container, which may go before the print is over.
    if (GtkWidget* parent = gtk_widget_get_parent(GTK_WIDGET(view)))
        gtk_container_remove(GTK_CONTAINER(parent), GTK_WIDGET(view));
    watchView(view);
    quieten(view);
    qCInfo(lcWebKit) << "a let-go view is kept until its print is over";
}

// Out of sight, the page is no longer the user's: none of its dialogs or requests reaches the
// user (the engine's own handlers would show them), and it loads nothing else, which would
// cut its print short. The handlers go with the view.
void PrintJob::quieten(WebKitWebView* view)
{
    const auto swallow = +[](WebKitWebView*, gpointer, gpointer) -> gboolean { return TRUE; };
    g_signal_connect(view, "print", G_CALLBACK(swallow), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(swallow), nullptr);
    g_signal_connect(view, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                    gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType, gpointer) -> gboolean {
                         webkit_policy_decision_ignore(decision);
                         return TRUE;
                     }),
                     nullptr);
    g_signal_connect(
        view, "permission-request",
        G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
            webkit_permission_request_deny(request);
            return TRUE;
        }),
        nullptr);
    g_signal_connect(
        view, "authenticate",
        G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) -> gboolean {
            webkit_authentication_request_cancel(request);
            return TRUE;
        }),
        nullptr);
    g_signal_connect(
        view, "run-file-chooser",
        G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer) -> gboolean {
            webkit_file_chooser_request_cancel(request);
            return TRUE;
        }),
        nullptr);
}

// The job goes before the print is over: the view goes once the engine is done with it,
// from the event loop rather than inside the operation's signal.
void PrintJob::leaveKeptViewToFinish()
{
    struct Leftover {
        WebKitWebView* view;
        WebKitPrintOperation* operation;
    };
    g_signal_handlers_disconnect_by_data(keptView_, this);
    auto* left = new Leftover{std::exchange(keptView_, nullptr),
                              WEBKIT_PRINT_OPERATION(g_object_ref(operation_))};
    g_signal_connect(operation_, "finished",
                     G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
                         g_signal_handlers_disconnect_by_data(operation, data);
                         g_idle_add(
                             +[](gpointer data) -> gboolean {
                                 auto* left = static_cast<Leftover*>(data);
                                 gtk_widget_destroy(GTK_WIDGET(left->view));
                                 g_object_unref(left->view);
                                 g_object_unref(left->operation);
                                 delete left;
                                 return G_SOURCE_REMOVE;
                             },
                             data);
                     }),
                     left);
}

void PrintJob::handleOperationFailed(const GError* error)
{
    failed_ = true;
    failure_ = QString::fromUtf8(error->message);
}

// Over with its view gone, the print is lost; the end of its web process comes only after
// this, from the same event: the verdict waits for it.
void PrintJob::handleOperationFinished()
{
    const bool viewThere = printedView_;
    g_signal_handlers_disconnect_by_data(operation_, this);
    QTimer::singleShot(0, this, [this, job = job_, viewThere] {
        if (job != job_ || !busy_)
            return;
        if (failed_)
            end(false, tr("The page was not printed: %1").arg(failure_));
        else if (!viewThere)
            end(false, tr("The page was not printed: it closed before printing was done."));
        else if (processGone_)
            end(false,
                tr("The page was not printed: it stopped working before printing was done."));
        else if (wentElsewhere_)
            end(false, tr("The page was not printed whole: another page opened before printing "
                          "was done."));
        else
            end(true);
    });
}

void PrintJob::end(bool printed, const QString& why)
{
    letGoOfOperation();
    // After the operation: destroying its view ends a print given up, and writes nothing.
    letGoOfKeptView();
    ++job_;
    busy_ = false;
    printing_ = false;
    if (!printed)
        qCInfo(lcWebKit) << "print ended unprinted:" << why;
    Q_EMIT finished(printed, why);
}

void PrintJob::letGoOfOperation()
{
    if (printedView_)
        g_object_remove_weak_pointer(G_OBJECT(printedView_),
                                     reinterpret_cast<gpointer*>(&printedView_));
    printedView_ = nullptr;
    if (operation_) {
        g_signal_handlers_disconnect_by_data(operation_, this);
        g_clear_object(&operation_);
    }
}

void PrintJob::letGoOfKeptView()
{
    if (!keptView_)
        return;
    WebKitWebView* const view = std::exchange(keptView_, nullptr);
    g_signal_handlers_disconnect_by_data(view, this);
    gtk_widget_destroy(GTK_WIDGET(view));
    g_object_unref(view);
}
