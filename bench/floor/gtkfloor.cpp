// The floor the program on GTK is measured against: a bare top-level window holding a
// GtkNotebook of two pages, each one WebKitWebView (the second page not on screen), each
// loading one page at start, and nothing else: no menus, no handlers, QtCore's event loop
// not even started.
//
//   bench_floor [--our-settings PROFILE_DIR] [--post URL [--post-body TEXT] [--via-blank]]
//               VISIBLE HIDDEN
//
// --our-settings makes both views on the program's own web context (webkit/webcontext.h,
// the very code the program runs): its profile on disk in PROFILE_DIR with cookies in
// SQLite, the web processes' sandbox, the settings every view shares (drawing in software
// where no render node exists) and the rules for pages from disk. Without it both views are
// the engine's defaults.
// --post reads lines from standard input; each "post" line makes the visible view submit the
// body to URL as the program's pane does, as a form built by script in a script world of its
// own (webkit/formpost.h), but from the page on screen instead of a blank document of the
// action's origin. It prints "sent <seconds> ok <seconds>": the monotonic clock just before
// the script was handed to the engine and just after that call returned. --via-blank takes
// the pane's way there too: a blank document of the action's origin first, the form from it
// once it has loaded, so that what that costs can be told from the rest.
#include "clock.h"
#include "webkit/formpost.h"
#include "webkit/webcontext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>
#include <cstdio>
#include <memory>

namespace {

struct Options {
    QString profileDir;
    QString postUrl;
    QByteArray postBody = "searchType=0&keyword=x";
    QStringList pages;
    bool ourSettings = false;
    bool viaBlank = false;
};

bool parse(int argc, char* argv[], Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--our-settings" && hasValue) {
            o->ourSettings = true;
            o->profileDir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--post" && hasValue) {
            o->postUrl = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--post-body" && hasValue) {
            o->postBody = argv[++i];
        } else if (a == "--via-blank") {
            o->viaBlank = true;
        } else if (a.startsWith("--")) {
            return false;
        } else {
            o->pages << QString::fromLocal8Bit(a);
        }
    }
    return o->pages.size() == 2;
}

WebKitWebView* makeView(const WebContext* context)
{
    if (!context)
        return WEBKIT_WEB_VIEW(webkit_web_view_new());
    // As the program's pane makes its view (webkit/webkitpane.cpp).
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context->context(),
                                        "settings", context->settings(), "user-content-manager",
                                        context->contentManager(), nullptr));
}

struct Poster {
    WebKitWebView* view;
    QUrl action;
    FormPost::Fields fields;
    bool viaBlank;
    // With viaBlank: the blank document the next form goes from, while it loads.
    QUrl blank;
    int count = 0;
};

void submit(const Poster* poster, const QUrl& from)
{
    const QByteArray script = FormPost::submitScript(poster->action, poster->fields, from).toUtf8();
    // A form that did not go says so in the run's log: the post then never arrives.
    webkit_web_view_evaluate_javascript(
        poster->view, script.constData(), script.size(), "bench-floor", nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (!value || !jsc_value_to_boolean(value))
                std::fprintf(stderr, "the form did not go from %s: %s\n",
                             webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)),
                             error ? error->message : "another document was shown");
            if (value)
                g_object_unref(value);
            if (error)
                g_error_free(error);
        },
        nullptr);
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* poster = static_cast<Poster*>(data);
    if (event != WEBKIT_LOAD_FINISHED || poster->blank.isEmpty())
        return;
    submit(poster, poster->blank);
    poster->blank.clear();
}

gboolean onInput(gint fd, GIOCondition, gpointer data)
{
    char line[64];
    if (::read(fd, line, sizeof line) <= 0)
        return G_SOURCE_REMOVE;
    auto* poster = static_cast<Poster*>(data);
    const double sent = bench::monotonicSeconds();
    if (poster->viaBlank) {
        poster->blank = poster->action.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath
                                                | QUrl::RemoveQuery | QUrl::RemoveFragment);
        poster->blank.setPath(QStringLiteral("/"));
        poster->blank.setFragment(QStringLiteral("bench-post-%1").arg(++poster->count));
        webkit_web_view_load_html(poster->view, "<!DOCTYPE html><html><body></body></html>",
                                  poster->blank.toString(QUrl::FullyEncoded).toUtf8().constData());
    } else {
        submit(poster, QUrl(QString::fromUtf8(webkit_web_view_get_uri(poster->view))));
    }
    const double returned = bench::monotonicSeconds();
    std::printf("sent %.6f ok %.6f\n", sent, returned);
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

}

int main(int argc, char* argv[])
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--our-settings PROFILE_DIR] [--post URL [--post-body "
                     "TEXT] [--via-blank]] VISIBLE_URL HIDDEN_URL\n",
                     argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    const std::unique_ptr<WebContext> context(
        options.ourSettings ? new WebContext(options.profileDir) : nullptr);

    // The program's window and pane size, so both draw the same number of pixels.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 785, 676);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    GtkWidget* notebook = gtk_notebook_new();
    gtk_fixed_put(GTK_FIXED(fixed), notebook, 0, 70);
    WebKitWebView* views[2];
    for (int i = 0; i < 2; ++i) {
        views[i] = makeView(context.get());
        gtk_widget_set_size_request(GTK_WIDGET(views[i]), 778, 523);
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), GTK_WIDGET(views[i]),
                                 gtk_label_new(i == 0 ? "Visible" : "Hidden"));
    }
    for (int i = 0; i < 2; ++i)
        webkit_web_view_load_uri(views[i], options.pages[i].toUtf8().constData());
    gtk_widget_show_all(window);
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), 0);

    Poster poster{views[0], QUrl(options.postUrl), FormPost::fieldsOf(options.postBody),
                  options.viaBlank};
    if (!options.postUrl.isEmpty()) {
        g_signal_connect(views[0], "load-changed", G_CALLBACK(onLoadChanged), &poster);
        g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP), onInput, &poster);
    }
    gtk_main();
    return 0;
}
