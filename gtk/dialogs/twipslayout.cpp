/*
 * Defines a GtkFixed subclass that reports the client size as both its minimum and natural size
 * and places every child itself on each allocation. Each child carries a Placement attached by
 * put: its box in pixels, a room, and whether it may grow. On allocation a control's box is
 * widened or heightened to the least it needs, and a growing label is sized by labelBox within its
 * room. TwipsLayout converts twips boxes to pixels and attaches the placements; place also gives a
 * control a style without vertical padding.
 */
#include "dialogs/twipslayout.h"

#include "platform/twips.h"

#include <algorithm>

namespace {

// Object-data key under which each child's Placement is kept.
constexpr char kPlacement[] = "corvalent-twips-placement";

struct Placement {
    // The defined box, in pixels relative to the layout.
    GdkRectangle box;
    // Where the box may grow; placeLabel makes it contain the box.
    GdkRectangle room;
    // Set only by placeLabel; a growing child that is a label is sized by labelBox.
    bool grows;
};

struct CorvTwipsLayout {
    GtkFixed parent;
    int width;
    int height;
};

struct CorvTwipsLayoutClass {
    GtkFixedClass parent_class;
};

// Supplies corv_twips_layout_get_type with GtkFixed as the parent type; class_init below replaces
// the sizing methods.
G_DEFINE_TYPE(CorvTwipsLayout, corv_twips_layout, GTK_TYPE_FIXED)

CorvTwipsLayout* self(GtkWidget* widget)
{
    return G_TYPE_CHECK_INSTANCE_CAST(widget, corv_twips_layout_get_type(), CorvTwipsLayout);
}

int heightFor(GtkWidget* child, int width)
{
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height_for_width(child, width, &minimum, &natural);
    // The minimum height for that width is used: what the child needs to show at that width.
    return minimum;
}

GdkRectangle labelBox(GtkWidget* label, const Placement& p, int minimumWidth, int naturalWidth)
{
    const GdkRectangle& box = p.box;
    const GdkRectangle& room = p.room;
    const bool wraps = gtk_label_get_line_wrap(GTK_LABEL(label));
    // A wrapping label keeps its box width unless its minimum is wider, while a one-line label
    // widens to its natural width so its line fits.
    int width = wraps ? std::max(box.width, minimumWidth) : std::max(box.width, naturalWidth);
    width = std::min(width, room.width);
    int height = heightFor(label, width);
    if (wraps && height > room.height) {
        // Too many lines for the room below: wider lines, as far as the room goes.
        width = std::clamp(naturalWidth, box.width, room.width);
        height = heightFor(label, width);
    }
    // At least the box's height, and at most down to the room's bottom edge.
    height = std::clamp(height, box.height, room.y + room.height - box.y);
    // Widening is shared on both sides: box left 100, width 200, grown to 240, gives left 80, then
    // kept inside the room.
    const int left = std::clamp(box.x - (width - box.width) / 2, room.x,
                                room.x + room.width - width);
    return {left, box.y, width, height};
}

GdkRectangle childBox(GtkWidget* child, const Placement& p)
{
    int minimumWidth = 0;
    int naturalWidth = 0;
    gtk_widget_get_preferred_width(child, &minimumWidth, &naturalWidth);
    if (p.grows && GTK_IS_LABEL(child))
        return labelBox(child, p, minimumWidth, naturalWidth);
    GdkRectangle r = p.box;
    // A control never gets less than its minimum size, even if it then overflows its box.
    r.width = std::max(r.width, minimumWidth);
    r.height = std::max(r.height, heightFor(child, r.width));
    return r;
}

void sizeAllocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) {
        auto* child = GTK_WIDGET(c->data);
        // Children without a Placement, or hidden, get no allocation from this layout.
        const auto* p = static_cast<const Placement*>(g_object_get_data(G_OBJECT(child), kPlacement));
        if (!p || !gtk_widget_get_visible(child))
            continue;
        GdkRectangle r = childBox(child, *p);
        // Placements are relative to the layout, whose own allocation is in its parent's
        // coordinates, hence the offset.
        r.x += allocation->x;
        r.y += allocation->y;
        // This replaces GtkFixed's own allocation, so the position given to gtk_fixed_put counts
        // only through the Placement.
        gtk_widget_size_allocate(child, &r);
    }
    g_list_free(children);
}

// The layout's size is fixed at the client area's, whatever its children need.
void preferredWidth(GtkWidget* widget, int* minimum, int* natural)
{
    *minimum = *natural = self(widget)->width;
}

void preferredHeight(GtkWidget* widget, int* minimum, int* natural)
{
    *minimum = *natural = self(widget)->height;
}

void corv_twips_layout_class_init(CorvTwipsLayoutClass* klass)
{
    auto* widgetClass = GTK_WIDGET_CLASS(klass);
    widgetClass->size_allocate = sizeAllocate;
    widgetClass->get_preferred_width = preferredWidth;
    widgetClass->get_preferred_height = preferredHeight;
}

void corv_twips_layout_init(CorvTwipsLayout*) {}

// Entries and buttons keep their side padding and lose the rest, which the theme sized
// for taller controls than the window definitions have.
GtkStyleProvider* compactStyle()
{
    // Created once and shared by every placed control for the rest of the run.
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css,
            "entry, button { min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }",
            -1, nullptr);
        return css;
    }();
    return GTK_STYLE_PROVIDER(provider);
}

void put(GtkWidget* layout, GtkWidget* child, const Placement& placement)
{
    // Each child owns its own copy of the placement, deleted when the child is finalised or the
    // data replaced.
    g_object_set_data_full(G_OBJECT(child), kPlacement, new Placement(placement),
                           [](gpointer p) { delete static_cast<Placement*>(p); });
    gtk_fixed_put(GTK_FIXED(layout), child, placement.box.x, placement.box.y);
}

}

TwipsLayout::TwipsLayout(int clientWidth, int clientHeight)
    : layout_(GTK_WIDGET(g_object_new(corv_twips_layout_get_type(), nullptr)))
{
    // Client sizes are converted once; preferredWidth and preferredHeight only report them.
    self(layout_)->width = twips::toPixels(float(clientWidth));
    self(layout_)->height = twips::toPixels(float(clientHeight));
}

GdkRectangle TwipsLayout::pixels(Box box)
{
    return {twips::toPixels(float(box.left)), twips::toPixels(float(box.top)),
            twips::toPixels(float(box.width)), twips::toPixels(float(box.height))};
}

void TwipsLayout::place(GtkWidget* control, Box box)
{
    // Application priority lets this style override the theme's padding.
    gtk_style_context_add_provider(gtk_widget_get_style_context(control), compactStyle(),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Box and room are the same and growth is off, so only the minimum-size rule can enlarge the
    // control.
    put(layout_, control, {pixels(box), pixels(box), false});
}

void TwipsLayout::placeLabel(GtkWidget* label, Box box, Box room)
{
    const GdkRectangle inside = pixels(box);
    GdkRectangle within = pixels(room);
    // The room is enlarged to contain the box, which the clamps in labelBox rely on to keep their
    // bounds in order.
    gdk_rectangle_union(&inside, &within, &within);
    // Labels get no compact style, only the growth rules.
    put(layout_, label, {inside, within, true});
}
