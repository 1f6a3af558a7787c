/*
 * Builds a GTK toolbar of fixed-size buttons, each a 16-pixel picture above a caption shrunk to
 * fit, named "<toolbar>.<key>" and reported by key through ButtonClick. Every button gets the same
 * padding-free style so the window definition's size holds. Each button's inner button takes the
 * keyboard and presses once per Enter press, however long it is held. The toolbar references each
 * item and inner button, and the destructor disconnects their handlers by this pointer before
 * releasing them.
 */
#include "controls/toolbar.h"

#include "controls/accessible.h"
#include "controls/fittext.h"
#include "controls/picture.h"
#include "platform/twips.h"

namespace {

// The caption as shown: "&&" stays one "&", a single "&" goes.
QString captionShown(const QString& caption)
{
    // Traces: "&Save" gives "Save", "A&&B" gives "A&B", and a trailing "&" is kept.
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

// A button the size the window definition gives it holds its picture and caption only
// without the theme's padding around them.
const char kStyle[] =
    "toolbar { padding: 0; }"
    "toolbar button { padding: 0 1px; border-width: 0; min-width: 0; min-height: 0; }"
    "toolbar button label { padding: 0; margin: 0; }"
    "toolbutton { -GtkToolButton-icon-spacing: 0; }";
// The picture's side in logical pixels, also taken from the label's height below.
constexpr int kPicture = 16;

GtkCssProvider* toolbarStyle()
{
    // Made once at first use and shared by every toolbar for the rest of the run.
    static GtkCssProvider* provider = [] {
        GtkCssProvider* p = gtk_css_provider_new();
        gtk_css_provider_load_from_data(p, kStyle, -1, nullptr);
        return p;
    }();
    return provider;
}

void applyStyle(GtkWidget* widget)
{
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(toolbarStyle()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // forall also reaches internal children, so the tool button's own button and label get the
    // style too.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget), [](GtkWidget* w, gpointer) { applyStyle(w); }, nullptr);
}

bool isEnter(const GdkEventKey* event)
{
    return event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter
           || event->keyval == GDK_KEY_ISO_Enter;
}

}

// Both sizes are turned from twips into pixels once; every button uses them.
Toolbar::Toolbar(const QString& name, int buttonWidthTwips, int heightTwips, QObject* parent)
    : QObject(parent), toolbar_(GTK_WIDGET(g_object_ref_sink(gtk_toolbar_new()))), name_(name),
      buttonWidth_(twips::toPixels(float(buttonWidthTwips))),
      buttonHeight_(twips::toPixels(float(heightTwips)))
{
    gtk_widget_set_name(toolbar_, name.toUtf8().constData());
    // Shows the picture and the caption together.
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar_), GTK_TOOLBAR_BOTH);
    gtk_toolbar_set_icon_size(GTK_TOOLBAR(toolbar_), GTK_ICON_SIZE_SMALL_TOOLBAR);
    applyStyle(toolbar_);
}

Toolbar::~Toolbar()
{
    for (const Button& b : buttons_) {
        g_signal_handlers_disconnect_by_data(b.item, this);
        g_signal_handlers_disconnect_by_data(b.inner, this);
        g_object_unref(b.inner);
        g_object_unref(b.item);
    }
    g_object_unref(toolbar_);
}

void Toolbar::addButton(const QString& key, const QString& caption, GdkPixbuf* picture,
                        const QString& toolTip)
{
    // caption() keeps the "&" form; the screen and screen readers get the shown form.
    const QString shown = captionShown(caption);
    GtkWidget* image = gtk_image_new();
    setPicture(GTK_IMAGE(image), picture, kPicture);
    // A label of our own, never read for mnemonics, shrunk to fit the fixed width.
    GtkWidget* label = gtk_label_new(shown.toUtf8().constData());
    // No label text: the label widget set next takes its place.
    GtkToolItem* item = gtk_tool_button_new(image, nullptr);
    gtk_tool_button_set_label_widget(GTK_TOOL_BUTTON(item), label);
    // Underlines off, so the caption is never read for mnemonics.
    gtk_tool_button_set_use_underline(GTK_TOOL_BUTTON(item), FALSE);
    gtk_widget_set_tooltip_text(GTK_WIDGET(item), toolTip.toUtf8().constData());
    gtk_widget_set_name(GTK_WIDGET(item), (name_ + QLatin1Char('.') + key).toUtf8().constData());
    gtk_widget_set_size_request(GTK_WIDGET(item), buttonWidth_, buttonHeight_);
    // Not homogeneous, so each item keeps its own requested width instead of the widest item's.
    gtk_tool_item_set_homogeneous(item, FALSE);
    // The caption gets the button less 6 pixels of width and less the picture and 2 pixels of
    // height: a 60 × 40 button leaves it 54 × 22.
    fitLabel(label, buttonWidth_ - 6, buttonHeight_ - kPicture - 2);
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar_), item, -1);
    // Styled again because the toolbar's styling at construction reached only the children it had
    // then.
    applyStyle(GTK_WIDGET(item));
    gtk_widget_show_all(GTK_WIDGET(item));

    // The button inside the tool item; made focusable so it can take the keyboard and get its
    // Enter presses.
    GtkWidget* inner = gtk_bin_get_child(GTK_BIN(item));
    gtk_widget_set_can_focus(inner, TRUE);
    // The whole shown caption is the accessible name even when the label is cut short on screen.
    accessible::setName(inner, shown);
    g_signal_connect(item, "clicked", G_CALLBACK(&onClicked), this);
    g_signal_connect(inner, "key-press-event", G_CALLBACK(&onButtonKeyPress), this);
    g_signal_connect(inner, "key-release-event", G_CALLBACK(&onButtonKeyRelease), this);
    // The references keep item and inner button alive for lookups and for the destructor's
    // disconnects.
    buttons_.append(
        {key, caption, GTK_WIDGET(g_object_ref(item)), GTK_WIDGET(g_object_ref(inner))});
}

void Toolbar::addSeparatorButton()
{
    GtkToolItem* separator = gtk_separator_tool_item_new();
    // -1 appends at the end.
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar_), separator, -1);
    gtk_widget_show(GTK_WIDGET(separator));
}

QStringList Toolbar::keys() const
{
    QStringList out;
    for (const Button& b : buttons_)
        out << b.key;
    return out;
}

// The pointer stays valid only until buttons_ next grows.
const Toolbar::Button* Toolbar::find(const QString& key) const
{
    for (const Button& b : buttons_)
        if (b.key == key)
            return &b;
    return nullptr;
}

GtkWidget* Toolbar::button(const QString& key) const
{
    const Button* b = find(key);
    return b ? b->item : nullptr;
}

QList<GtkWidget*> Toolbar::buttons() const
{
    QList<GtkWidget*> out;
    for (const Button& b : buttons_)
        out << b.item;
    return out;
}

QString Toolbar::caption(const QString& key) const
{
    const Button* b = find(key);
    return b ? b->caption : QString();
}

QString Toolbar::shownCaption(const QString& key) const
{
    const Button* b = find(key);
    return b ? captionShown(b->caption) : QString();
}

bool Toolbar::click(const QString& key)
{
    const Button* b = find(key);
    if (!b)
        return false;
    // A disabled button is still found, so this returns true, but it is not clicked.
    if (gtk_widget_is_sensitive(b->item))
        g_signal_emit_by_name(b->item, "clicked");
    return true;
}

void Toolbar::onClicked(GtkToolButton* item, gpointer self)
{
    auto* bar = static_cast<Toolbar*>(self);
    for (const Button& b : bar->buttons_) {
        if (b.item == GTK_WIDGET(item)) {
            // The key is copied before emitting, so it stays valid even if a slot changes the
            // buttons.
            const QString key = b.key;
            Q_EMIT bar->ButtonClick(key);
            return;
        }
    }
}

gboolean Toolbar::onButtonKeyPress(GtkWidget* button, GdkEventKey* event, gpointer self)
{
    if (!isEnter(event))
        return FALSE;
    auto* bar = static_cast<Toolbar*>(self);
    // One flag for all buttons of the toolbar: presses that repeat while Enter is held do nothing.
    const bool repeated = bar->enterHeld_;
    bar->enterHeld_ = true;
    // Enter with Ctrl, Alt or Shift presses nothing; it is not a key of the button's either.
    if (!repeated && (event->state & gtk_accelerator_get_default_mod_mask()) == 0)
        gtk_widget_activate(button);
    // TRUE for repeats and modified Enter too, so the key never reaches the button's own handling
    // or the window.
    return TRUE;
}

gboolean Toolbar::onButtonKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self)
{
    if (isEnter(event))
        static_cast<Toolbar*>(self)->enterHeld_ = false;
    // Releases go on to other handlers.
    return FALSE;
}
