// The one "bring this window forward" routine: a window behind another, or not shown, comes
// to the top of the stack with the keyboard; a modal dialog it has open comes above it.
#include "controls/bringforward.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <gdk/gdkx.h>

namespace {

// The Xlib connection underneath GDK's default display, so the X queries below read the same
// server that GTK's windows live on.
Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// The root window's children, bottom to top (no window manager reparents them here).
QList<Window> stacking()
{
    // XQueryTree fills these out-parameters; only the children array and its count are used.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    QList<Window> out;
    // XQueryTree returns zero on failure, and then the list stays empty.
    if (XQueryTree(xdisplay(), DefaultRootWindow(xdisplay()), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i)
            out << children[i];
        // Xlib allocates the children array, so it is released here, and only on the success path
        // where it was filled.
        XFree(children);
    }
    return out;
}

// Needs a realized widget, because gtk_widget_get_window returns the GdkWindow that the X id is
// read from.
Window xid(GtkWidget* window) { return GDK_WINDOW_XID(gtk_widget_get_window(window)); }

// The window that holds the X server's keyboard focus; the revert-to mode it also reports is
// dropped.
Window inputFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(xdisplay(), &focus, &revert);
    return focus;
}

}

// Every window made through window() is recorded in windows_, so cleanup can destroy it after each
// test function.
class tst_BringForward : public QObject {
    Q_OBJECT
    QList<GtkWidget*> windows_;

    GtkWidget* window(const char* title)
    {
        GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(w), title);
        gtk_window_set_default_size(GTK_WINDOW(w), 300, 200);
        windows_ << w;
        return w;
    }
    bool above(GtkWidget* upper, GtkWidget* lower)
    {
        // One snapshot of the stack, so both indexes come from the same ordering.
        const QList<Window> order = stacking();
        // A higher index in the bottom-to-top list means higher in the stack. For example, with
        // order [first, second], above(second, first) compares 1 > 0 and is true. A window missing
        // from the list gets index -1, which counts as lowest.
        return order.indexOf(xid(upper)) > order.indexOf(xid(lower));
    }

private Q_SLOTS:
    // Qt Test calls this after each test function, so no window carries over into the next test.
    void cleanup()
    {
        for (GtkWidget* w : windows_)
            gtk_widget_destroy(w);
        windows_.clear();
    }

    void aWindowBehindAnotherComesToTheTop()
    {
        GtkWidget* first = window("first");
        GtkWidget* second = window("second");
        gtk_widget_show_all(first);
        QVERIFY(realinput::activate(first));
        gtk_widget_show_all(second);
        QVERIFY(realinput::activate(second));
        // This proves the starting order, so the later check at the top shows that bringForward
        // changed it.
        QVERIFY(above(second, first));

        bringForward(GTK_WINDOW(first));
        // Lets the restack reach the X server before the stacking order is read back.
        realinput::settle();
        QVERIFY(above(first, second));
        // Focus arrives asynchronously, so the comparison is retried until it matches or times
        // out.
        QTRY_COMPARE(inputFocus(), xid(first));
        QTRY_VERIFY(gtk_window_is_active(GTK_WINDOW(first)));
    }

    void aWindowNotShownIsShown()
    {
        // Never shown, so it has no X window until bringForward maps it.
        GtkWidget* hidden = window("hidden");
        bringForward(GTK_WINDOW(hidden));
        QTRY_VERIFY(gtk_widget_get_mapped(hidden));
        // xid() is re-evaluated on each retry and is valid only once the window has been realized.
        QTRY_COMPARE(inputFocus(), xid(hidden));
    }

    void aModalDialogComesAboveIt()
    {
        GtkWidget* main = window("main");
        GtkWidget* dialog = window("dialog");
        GtkWidget* other = window("other");
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(main));
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        for (GtkWidget* w : {main, dialog, other}) {
            gtk_widget_show_all(w);
            QVERIFY(realinput::activate(w));
        }
        QVERIFY(above(other, dialog));

        bringForward(GTK_WINDOW(main));
        realinput::settle();
        // Main rises above "other", but its modal dialog rises above main and takes the keyboard.
        QVERIFY(above(main, other));
        QVERIFY(above(dialog, main));
        QTRY_COMPARE(inputFocus(), xid(dialog));
    }

    void aDialogThatIsNotModalStaysWhereItIs()
    {
        GtkWidget* main = window("main");
        GtkWidget* tool = window("tool");
        // Transient for main but not modal.
        gtk_window_set_transient_for(GTK_WINDOW(tool), GTK_WINDOW(main));
        for (GtkWidget* w : {main, tool}) {
            gtk_widget_show_all(w);
            QVERIFY(realinput::activate(w));
        }
        bringForward(GTK_WINDOW(main));
        realinput::settle();
        // Only main's rise is checked: a non-modal transient is not brought above it.
        QVERIFY(above(main, tool));
    }
};

CORV_GTK_TEST_MAIN(tst_BringForward)
#include "tst_bringforward.moc"
