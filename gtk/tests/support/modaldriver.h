#pragma once
// Answers modal dialogs in turn, the way a user would: each step waits until a modal window
// it expects is showing, then acts on it. Actions run from the event loop, not from the
// driver's own timer, so that a dialog one of them opens (the question before a file is
// replaced) gets its own turn while the first waits.
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>

#include <functional>

#include <gtk/gtk.h>

class ModalDriver : public QObject {
public:
    using Match = std::function<bool(GtkWindow*)>;
    using Act = std::function<void(GtkWindow*)>;

    ModalDriver()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ModalDriver::poll);
        timer_.start();
    }
    void then(Match match, Act act) { steps_.append({std::move(match), std::move(act)}); }
    bool finished() const { return next_ == steps_.size(); }

    // A modal window of that name (gtk_widget_set_name), or of that type.
    static Match named(const char* name)
    {
        return [name](GtkWindow* w) {
            return g_strcmp0(gtk_widget_get_name(GTK_WIDGET(w)), name) == 0;
        };
    }
    static Match ofType(GType type)
    {
        return [type](GtkWindow* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type); };
    }

    // The descendant of that name, or null.
    static GtkWidget* find(GtkWidget* root, const char* name)
    {
        if (g_strcmp0(gtk_widget_get_name(root), name) == 0)
            return root;
        if (!GTK_IS_CONTAINER(root))
            return nullptr;
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        GtkWidget* found = nullptr;
        for (GList* child = children; child && !found; child = child->next)
            found = find(GTK_WIDGET(child->data), name);
        g_list_free(children);
        return found;
    }

private:
    void poll()
    {
        if (next_ == steps_.size())
            return;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            GtkWindow* window = GTK_WINDOW(item->data);
            if (!gtk_window_get_modal(window) || !gtk_widget_get_mapped(GTK_WIDGET(window))
                || !steps_[next_].first(window))
                continue;
            g_object_ref(window);
            QTimer::singleShot(0, this, [act = steps_[next_].second, window] {
                act(window);
                g_object_unref(window);
            });
            ++next_;
            break;
        }
        g_list_free(windows);
    }

    QTimer timer_;
    QList<QPair<Match, Act>> steps_;
    qsizetype next_ = 0;
};
