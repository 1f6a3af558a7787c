/*
 * An event box that tells its parent it can shrink to nothing in both directions while still
 * asking for its child's natural size. When given less than the child needs, it still gives the
 * child its full minimum, and its own GDK window crops what spills over. The three size queries
 * chain up and zero only the minimum. size_allocate is replaced rather than chained, so it places
 * its own window itself.
 */
#include "shell/shrinkbox.h"

#include <algorithm>

// An event box's window of its own clips the child to the window.
struct CorvShrinkBox {
    GtkEventBox parent;
};
struct CorvShrinkBoxClass {
    GtkEventBoxClass parent_class;
};

G_DEFINE_TYPE(CorvShrinkBox, corv_shrink_box, GTK_TYPE_EVENT_BOX)

static void corv_shrink_box_get_preferred_width(GtkWidget* widget, gint* minimum, gint* natural)
{
    // Natural size is kept, so with room to spare the box still gets the child's full size.
    GTK_WIDGET_CLASS(corv_shrink_box_parent_class)->get_preferred_width(widget, minimum, natural);
    *minimum = 0;
}

static void corv_shrink_box_get_preferred_height(GtkWidget* widget, gint* minimum, gint* natural)
{
    GTK_WIDGET_CLASS(corv_shrink_box_parent_class)->get_preferred_height(widget, minimum, natural);
    *minimum = 0;
}

static void corv_shrink_box_get_preferred_height_for_width(GtkWidget* widget, gint width,
                                                           gint* minimum, gint* natural)
{
    GTK_WIDGET_CLASS(corv_shrink_box_parent_class)
        ->get_preferred_height_for_width(widget, width, minimum, natural);
    *minimum = 0;
}

// As the event box's own, but the child is never given less than it needs.
static void corv_shrink_box_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    // The parent class's allocate is not called, so the box records its allocation and moves its
    // window here.
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget))
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (!child || !gtk_widget_get_visible(child))
        return;
    int minimumWidth = 0;
    int minimumHeight = 0;
    gtk_widget_get_preferred_width(child, &minimumWidth, nullptr);
    // Given 80 wide with a child minimum of 120, the child gets 120 and its right 40 pixels are
    // cropped.
    const int width = std::max(allocation->width, minimumWidth);
    gtk_widget_get_preferred_height_for_width(child, width, &minimumHeight, nullptr);
    // At 0,0 because the child sits in the box's own window.
    GtkAllocation inside = {0, 0, width, std::max(allocation->height, minimumHeight)};
    gtk_widget_size_allocate(child, &inside);
}

static void corv_shrink_box_class_init(CorvShrinkBoxClass* klass)
{
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = corv_shrink_box_get_preferred_width;
    widget->get_preferred_height = corv_shrink_box_get_preferred_height;
    widget->get_preferred_height_for_width = corv_shrink_box_get_preferred_height_for_width;
    widget->size_allocate = corv_shrink_box_size_allocate;
}

static void corv_shrink_box_init(CorvShrinkBox*) {}

GtkWidget* shrinkBoxNew() { return GTK_WIDGET(g_object_new(corv_shrink_box_get_type(), nullptr)); }
