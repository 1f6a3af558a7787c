#pragma once
// The program's two browser panes on WebKitGTK as its window holds them, for the harnesses
// that drive them: both on the one web context in PROFILE_DIR, the service pane (knowing the
// service's host, sending new windows that leave the service's site to the site browser)
// and the site browser, with the address box and the tab strip the handlers see, in a plain
// window of the program's size. The window's own layout and menus are not here; what the
// harnesses time is the panes' and the handlers' work.
//
// GTK first, then the application object (as the program's main does), then this.
#include "controls/addressboxwidget.h"
#include "controls/tabstripwidget.h"
#include "platform/panes.h"
#include "webkit/dialogprompts.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QUrl>

#include <gtk/gtk.h>

#include <memory>

class HarnessPanes {
public:
    HarnessPanes(const QString& serviceHome, const QString& profileDir)
        : context_(profileDir), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL))
    {
        gtk_window_set_default_size(GTK_WINDOW(window_), 785, 676);
        service_ = std::make_unique<WebKitPane>(&context_, &prompts_);
        site_ = std::make_unique<WebKitPane>(&context_, &prompts_);
        service_->setServiceHost(QUrl(serviceHome).host());
        service_->openWindowsOffSiteIn(site_.get());
        tabs_.addTabs({{QStringLiteral("Corvalent"), QString()},
                       {QStringLiteral("Site Browser"), QString()}});

        // The panes lie on top of each other; the selected tab's is on screen.
        panes_ = gtk_notebook_new();
        gtk_notebook_set_show_tabs(GTK_NOTEBOOK(panes_), FALSE);
        gtk_notebook_set_show_border(GTK_NOTEBOOK(panes_), FALSE);
        for (BrowserPane* pane : {panes().of(PaneRole::Service), panes().of(PaneRole::Site)}) {
            gtk_widget_set_size_request(pane->widget(), 778, 523);
            gtk_notebook_append_page(GTK_NOTEBOOK(panes_), pane->widget(), nullptr);
        }
        QObject::connect(&tabs_, &TabStrip::Click, &tabs_, [this] {
            gtk_notebook_set_current_page(GTK_NOTEBOOK(panes_), tabs_.SelectedIndex() - 1);
        });
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(column), address_.widget(), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), tabs_.widget(), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), panes_, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window_), column);
        gtk_widget_show_all(window_);
    }

    ~HarnessPanes()
    {
        // The views go before the web context, the panes before the window that holds them.
        service_.reset();
        site_.reset();
        gtk_widget_destroy(window_);
    }

    // Both panes' first pages, as the window's Form_Load opens them; false when either
    // address is refused.
    bool openStartPages(const QString& servicePage, const QString& homepage)
    {
        return service_->Navigate(servicePage).ok() && site_->Navigate(homepage).ok();
    }

    Panes panes() const { return {service_.get(), site_.get()}; }
    WebKitPane* sitePane() const { return site_.get(); }
    AddressBoxWidget& addressBox() { return address_; }
    TabStripWidget& tabStrip() { return tabs_; }

private:
    WebContext context_;
    DialogPrompts prompts_;
    GtkWidget* const window_;
    GtkWidget* panes_ = nullptr;
    AddressBoxWidget address_;
    TabStripWidget tabs_;
    std::unique_ptr<WebKitPane> service_;
    std::unique_ptr<WebKitPane> site_;
};
