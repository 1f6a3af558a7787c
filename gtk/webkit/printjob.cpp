#include "webkit/printjob.h"
#include "webkit/logging.h"

#include "webkit/prompts.h"

#include <webkit2/webkit2.h>

PrintJob::PrintJob(EnginePrompts* prompts, QObject* parent) : QObject(parent), prompts_(prompts) {}

PrintJob::~PrintJob()
{
    detach();
    end();
}

void PrintJob::attach(WebKitWebView* view, std::function<void()> print)
{
    detach();
    view_ = view;
    print_ = std::move(print);
    g_signal_connect(
        view_, "print",
        G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer job) -> gboolean {
            static_cast<PrintJob*>(job)->print_();
            return TRUE;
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
}

void PrintJob::start(WebKitWebView* view, GtkWindow* parent)
{
    if (operation_) {
        qCInfo(lcWebKit) << "print skipped: a print is under way";
        return;
    }
    operation_ = webkit_print_operation_new(view);
    const auto over =
        +[](WebKitPrintOperation*, gpointer job) { static_cast<PrintJob*>(job)->end(); };
    g_signal_connect(operation_, "finished", G_CALLBACK(over), this);
    g_signal_connect(operation_, "failed",
                     G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer job) {
                         qCInfo(lcWebKit) << "print failed:" << error->message;
                         static_cast<PrintJob*>(job)->end();
                     }),
                     this);
    if (!prompts_->askPrint(parent, operation_))
        end();
}

void PrintJob::end()
{
    if (!operation_)
        return;
    g_signal_handlers_disconnect_by_data(operation_, this);
    g_clear_object(&operation_);
}
