/*
 * Maps twips geometry onto CorvTwipsFixed, a GtkFixed subclass of which each TwipsLayout holds one
 * reference. place converts a TwipsRect to pixels, puts or moves the control and sets its size
 * request; placeCompact first adds a shared CSS provider, and placeLabel also attaches a LabelRoom
 * under kRoom. During allocation the fixed lets GtkFixed lay the children out, then allocates each
 * visible child carrying a LabelRoom again, at the box labelBox computes. Size requests are the
 * stored sizes: setWidth and setHeight each keep the other dimension's request, and placement
 * reads them back.
 */
#include "controls/twipslayout.h"

#include "platform/twips.h"

#include <algorithm>
#include <vector>

namespace {

// Object-data key under which placeLabel attaches a LabelRoom; a child that carries one is sized
// again by the layout's size_allocate, and setting it again frees the previous LabelRoom.
constexpr char kRoom[] = "corvalent-twips-room";

// A label's own box and the room it may grow into, in pixels of the layout.
struct LabelRoom {
    // Both rectangles share the layout's pixel origin; placeLabel stores room as the union of
    // both, so room always contains box.
    GdkRectangle box;
    GdkRectangle room;
};

// The least height the child needs at that width; the natural height is read but not used.
int heightFor(GtkWidget* child, int width)
{
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height_for_width(child, width, &minimum, &natural);
    return minimum;
}

GdkRectangle labelBox(GtkWidget* label, const LabelRoom& p)
{
    int minimumWidth = 0;
    int naturalWidth = 0;
    gtk_widget_get_preferred_width(label, &minimumWidth, &naturalWidth);
    const GdkRectangle& box = p.box;
    const GdkRectangle& room = p.room;
    const bool wraps = gtk_label_get_line_wrap(GTK_LABEL(label));
    int width = wraps ? std::max(box.width, minimumWidth) : std::max(box.width, naturalWidth);
    width = std::min(width, room.width);
    int height = heightFor(label, width);
    if (wraps && height > room.height) {
        // Too many lines for the room below: wider lines, as far as the room goes.
        width = std::clamp(naturalWidth, box.width, room.width);
        height = heightFor(label, width);
    }
    // At least the box height and at most down to the room's bottom edge; the top never moves.
    height = std::clamp(height, box.height, room.y + room.height - box.y);
    const int left =
        std::clamp(box.x - (width - box.width) / 2, room.x, room.x + room.width - width);
    return {left, box.y, width, height};
}

// Entries and buttons keep their side padding and lose the rest, which the theme sized for
// taller controls than the window definitions have.
GtkStyleProvider* compactStyle()
{
    // Built once on first use and shared by every compact control for the life of the process.
    static GtkCssProvider* const provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            css,
            "entry, button { min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }", -1,
            nullptr);
        return css;
    }();
    return GTK_STYLE_PROVIDER(provider);
}

// The width request, or -1 when none is set; setHeight passes it back so that the width request
// survives.
int requestedWidth(GtkWidget* w)
{
    int px = -1;
    gtk_widget_get_size_request(w, &px, nullptr);
    return px;
}

int requestedHeight(GtkWidget* w)
{
    int px = -1;
    gtk_widget_get_size_request(w, nullptr, &px);
    return px;
}

}

// A GtkFixed of our own. GTK's asks for the room its children take, and a window then could
// not be made smaller than its panes, whose size follows the window: this one asks for none,
// or for a dialog's client area. It has a window of its own, which clips the children to the
// layout, and it lets labels grow into their room.
struct CorvTwipsFixed {
    GtkFixed parent;
    // Pixel size to ask for; -1, set at init, asks for none.
    int clientWidth;
    int clientHeight;
};
struct CorvTwipsFixedClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(CorvTwipsFixed, corv_twips_fixed, GTK_TYPE_FIXED)

static CorvTwipsFixed* corv_twips_fixed(GtkWidget* widget)
{
    return G_TYPE_CHECK_INSTANCE_CAST(widget, corv_twips_fixed_get_type(), CorvTwipsFixed);
}

// GtkFixed's own request fills in the natural size from the children. The minimum then becomes 0
// for a layout that asks for none, and both values become the client size when one is set.
static void corv_twips_fixed_get_preferred_width(GtkWidget* widget, gint* minimum, gint* natural)
{
    GTK_WIDGET_CLASS(corv_twips_fixed_parent_class)->get_preferred_width(widget, minimum, natural);
    const int client = corv_twips_fixed(widget)->clientWidth;
    *minimum = std::max(client, 0);
    if (client >= 0)
        *natural = client;
}

static void corv_twips_fixed_get_preferred_height(GtkWidget* widget, gint* minimum, gint* natural)
{
    GTK_WIDGET_CLASS(corv_twips_fixed_parent_class)->get_preferred_height(widget, minimum, natural);
    const int client = corv_twips_fixed(widget)->clientHeight;
    *minimum = std::max(client, 0);
    if (client >= 0)
        *natural = client;
}

// Children are first laid out by GtkFixed at their positions and requests; labels with a LabelRoom
// are then allocated again, which replaces that first allocation. Hidden children are skipped.
static void corv_twips_fixed_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    GTK_WIDGET_CLASS(corv_twips_fixed_parent_class)->size_allocate(widget, allocation);
    const bool ownWindow = gtk_widget_get_has_window(widget);
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) {
        auto* child = GTK_WIDGET(c->data);
        const auto* room = static_cast<const LabelRoom*>(g_object_get_data(G_OBJECT(child), kRoom));
        if (!room || !gtk_widget_get_visible(child))
            continue;
        GdkRectangle r = labelBox(child, *room);
        // With a window of its own, the children's coordinates are relative to it; otherwise they
        // are shifted by the layout's own position.
        if (!ownWindow) {
            r.x += allocation->x;
            r.y += allocation->y;
        }
        gtk_widget_size_allocate(child, &r);
    }
    g_list_free(children);
}

static void corv_twips_fixed_class_init(CorvTwipsFixedClass* klass)
{
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = corv_twips_fixed_get_preferred_width;
    widget->get_preferred_height = corv_twips_fixed_get_preferred_height;
    widget->size_allocate = corv_twips_fixed_size_allocate;
}

static void corv_twips_fixed_init(CorvTwipsFixed* self)
{
    self->clientWidth = -1;
    self->clientHeight = -1;
    gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
}

// ref_sink takes the new widget's floating reference, so the layout owns one reference and any
// container it is added to holds another.
TwipsLayout::TwipsLayout()
    : fixed_(GTK_WIDGET(g_object_ref_sink(g_object_new(corv_twips_fixed_get_type(), nullptr))))
{}

TwipsLayout::TwipsLayout(int clientWidthTwips, int clientHeightTwips) : TwipsLayout()
{
    corv_twips_fixed(fixed_)->clientWidth = twips::toPixels(float(clientWidthTwips));
    corv_twips_fixed(fixed_)->clientHeight = twips::toPixels(float(clientHeightTwips));
}

// Drops only the layout's reference: a widget already added to a window outlives the TwipsLayout
// object.
TwipsLayout::~TwipsLayout() { g_object_unref(fixed_); }

GdkRectangle TwipsLayout::pixels(const TwipsRect& rect)
{
    return {twips::toPixels(float(rect.left)), twips::toPixels(float(rect.top)),
            twips::toPixels(float(rect.width)), twips::toPixels(float(rect.height))};
}

// A second call for the same control moves it instead of putting it again; a width or height that
// converts to zero pixels or less leaves that request as it was.
void TwipsLayout::place(GtkWidget* control, const TwipsRect& rect)
{
    const GdkRectangle px = pixels(rect);
    if (gtk_widget_get_parent(control) == fixed_)
        gtk_fixed_move(GTK_FIXED(fixed_), control, px.x, px.y);
    else
        gtk_fixed_put(GTK_FIXED(fixed_), control, px.x, px.y);
    setWidth(control, float(rect.width));
    setHeight(control, float(rect.height));
}

void TwipsLayout::placeCompact(GtkWidget* control, const TwipsRect& rect)
{
    gtk_style_context_add_provider(gtk_widget_get_style_context(control), compactStyle(),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    place(control, rect);
}

void TwipsLayout::placeLabel(GtkWidget* label, const TwipsRect& rect, const TwipsRect& room)
{
    const GdkRectangle inside = pixels(rect);
    // The union makes the room cover the box even when the given room does not.
    GdkRectangle within = pixels(room);
    gdk_rectangle_union(&inside, &within, &within);
    g_object_set_data_full(G_OBJECT(label), kRoom, new LabelRoom{inside, within},
                           [](gpointer p) { delete static_cast<LabelRoom*>(p); });
    place(label, rect);
}

void TwipsLayout::move(GtkWidget* control, int left, int top)
{
    gtk_fixed_move(GTK_FIXED(fixed_), control, twips::toPixels(float(left)),
                   twips::toPixels(float(top)));
}

// GtkFixed stacks its children in the order they were put: every other one is put again
// after this one.
void TwipsLayout::lower(GtkWidget* control)
{
    if (gtk_widget_get_parent(control) != fixed_)
        return;
    struct Put {
        GtkWidget* widget;
        int x;
        int y;
    };
    // Each other child is referenced before removal so that removing it cannot destroy it, then
    // put back in its old order at its old x and y. The lowered control is never removed, so it
    // ends up first.
    std::vector<Put> others;
    GList* children = gtk_container_get_children(GTK_CONTAINER(fixed_));
    for (GList* c = children; c; c = c->next) {
        auto* child = GTK_WIDGET(c->data);
        if (child == control)
            continue;
        Put put{GTK_WIDGET(g_object_ref(child)), 0, 0};
        gtk_container_child_get(GTK_CONTAINER(fixed_), child, "x", &put.x, "y", &put.y, nullptr);
        others.push_back(put);
    }
    g_list_free(children);
    for (const Put& put : others)
        gtk_container_remove(GTK_CONTAINER(fixed_), put.widget);
    for (const Put& put : others) {
        gtk_fixed_put(GTK_FIXED(fixed_), put.widget, put.x, put.y);
        g_object_unref(put.widget);
    }
}

bool TwipsLayout::setWidth(GtkWidget* control, float widthTwips)
{
    const int px = twips::toPixels(widthTwips);
    if (px <= 0)
        return false;
    gtk_widget_set_size_request(control, px, requestedHeight(control));
    return true;
}

bool TwipsLayout::setHeight(GtkWidget* control, float heightTwips)
{
    const int px = twips::toPixels(heightTwips);
    if (px <= 0)
        return false;
    gtk_widget_set_size_request(control, requestedWidth(control), px);
    return true;
}

void TwipsLayout::applyResizeRules(std::span<const ResizeRule> rules, TwipsSize outer)
{
    // Each size is computed in float from the outer size; for example, an outer width of 9000
    // twips less 100 gives 8900. A rule whose setter returns false is skipped silently.
    for (const ResizeRule& rule : rules) {
        if (rule.side == ResizeRule::Side::Width)
            setWidth(rule.widget, outer.width - rule.less);
        else
            setHeight(rule.widget, outer.height - rule.less);
    }
}

// A control that is not in this layout reads as position 0, 0. The size comes from the request, so
// an unset request (-1) is converted as it stands rather than replaced by the drawn size.
TwipsRect TwipsLayout::placement(GtkWidget* control) const
{
    int x = 0, y = 0;
    if (gtk_widget_get_parent(control) == fixed_)
        gtk_container_child_get(GTK_CONTAINER(fixed_), control, "x", &x, "y", &y, nullptr);
    const auto t = [](int px) { return int(twips::fromPixels(px)); };
    return {t(x), t(y), t(requestedWidth(control)), t(requestedHeight(control))};
}

// The list is newly allocated and is the caller's to free.
GList* TwipsLayout::controls() const { return gtk_container_get_children(GTK_CONTAINER(fixed_)); }

TwipsSize outerSizeTwips(GtkWindow* window)
{
    int w = 0, h = 0;
    // A realized window reports its frame extents, decorations included; before that, only the
    // window's own size is known.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        w = frame.width;
        h = frame.height;
    } else {
        gtk_window_get_size(window, &w, &h);
    }
    return {twips::fromPixels(w), twips::fromPixels(h)};
}
