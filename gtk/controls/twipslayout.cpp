#include "controls/twipslayout.h"

#include "platform/twips.h"

// A GtkFixed of our own that asks for no room: GTK's asks for the room its children take,
// and a window then cannot be made smaller than its panes, whose size follows the window.
// It has a window of its own, which clips the children to the layout.
struct CorvTwipsFixed {
    GtkFixed parent;
};
struct CorvTwipsFixedClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(CorvTwipsFixed, corv_twips_fixed, GTK_TYPE_FIXED)

static void corv_twips_fixed_get_preferred_width(GtkWidget* widget, gint* minimum, gint* natural)
{
    GTK_WIDGET_CLASS(corv_twips_fixed_parent_class)->get_preferred_width(widget, minimum, natural);
    *minimum = 0;
}

static void corv_twips_fixed_get_preferred_height(GtkWidget* widget, gint* minimum, gint* natural)
{
    GTK_WIDGET_CLASS(corv_twips_fixed_parent_class)->get_preferred_height(widget, minimum, natural);
    *minimum = 0;
}

static void corv_twips_fixed_class_init(CorvTwipsFixedClass* klass)
{
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = corv_twips_fixed_get_preferred_width;
    widget->get_preferred_height = corv_twips_fixed_get_preferred_height;
}

static void corv_twips_fixed_init(CorvTwipsFixed* self)
{
    gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
}

namespace {

int width(GtkWidget* w)
{
    int px = -1;
    gtk_widget_get_size_request(w, &px, nullptr);
    return px;
}

int height(GtkWidget* w)
{
    int px = -1;
    gtk_widget_get_size_request(w, nullptr, &px);
    return px;
}

}

TwipsLayout::TwipsLayout()
    : fixed_(GTK_WIDGET(g_object_ref_sink(g_object_new(corv_twips_fixed_get_type(), nullptr))))
{}

TwipsLayout::~TwipsLayout() { g_object_unref(fixed_); }

void TwipsLayout::place(GtkWidget* control, const TwipsRect& rect)
{
    const int x = twips::toPixels(float(rect.left));
    const int y = twips::toPixels(float(rect.top));
    if (gtk_widget_get_parent(control) == fixed_)
        gtk_fixed_move(GTK_FIXED(fixed_), control, x, y);
    else
        gtk_fixed_put(GTK_FIXED(fixed_), control, x, y);
    setWidth(control, float(rect.width));
    setHeight(control, float(rect.height));
}

void TwipsLayout::move(GtkWidget* control, int left, int top)
{
    gtk_fixed_move(GTK_FIXED(fixed_), control, twips::toPixels(float(left)),
                   twips::toPixels(float(top)));
}

bool TwipsLayout::setWidth(GtkWidget* control, float widthTwips)
{
    const int px = twips::toPixels(widthTwips);
    if (px <= 0)
        return false;
    gtk_widget_set_size_request(control, px, height(control));
    return true;
}

bool TwipsLayout::setHeight(GtkWidget* control, float heightTwips)
{
    const int px = twips::toPixels(heightTwips);
    if (px <= 0)
        return false;
    gtk_widget_set_size_request(control, width(control), px);
    return true;
}

void TwipsLayout::applyResizeRules(std::span<const ResizeRule> rules, TwipsSize outer)
{
    for (const ResizeRule& rule : rules) {
        if (rule.side == ResizeRule::Side::Width)
            setWidth(rule.widget, outer.width - rule.less);
        else
            setHeight(rule.widget, outer.height - rule.less);
    }
}

TwipsRect TwipsLayout::placement(GtkWidget* control) const
{
    int x = 0, y = 0;
    if (gtk_widget_get_parent(control) == fixed_)
        gtk_container_child_get(GTK_CONTAINER(fixed_), control, "x", &x, "y", &y, nullptr);
    const auto t = [](int px) { return int(twips::fromPixels(px)); };
    return {t(x), t(y), t(width(control)), t(height(control))};
}

TwipsSize outerSizeTwips(GtkWindow* window)
{
    int w = 0, h = 0;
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
