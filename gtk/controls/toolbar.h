#pragma once
// A toolbar of keyed buttons on a GtkToolbar: picture with the caption underneath, a
// tooltip, a fixed button width, and one ButtonClick event that names the pressed button's
// key. Captions are kept as the window definition writes them ("&Back") and shown without
// their access-key marks ("Back"; "A && B" shows "A & B"), for they never become access
// keys: only the menus have them. Enter presses the focused button, as Space does.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtk/gtk.h>

class Toolbar : public QObject {
    Q_OBJECT
public:
    // name: the toolbar's widget name; button "key" is named "<name>.<key>".
    Toolbar(const QString& name, int buttonWidthTwips, int heightTwips, QObject* parent = nullptr);
    ~Toolbar() override;

    GtkWidget* widget() const { return toolbar_; }
    // picture may be null; it shows at 16 × 16 logical pixels.
    void addButton(const QString& key, const QString& caption, GdkPixbuf* picture,
                   const QString& toolTip);
    void addSeparatorButton();
    QStringList keys() const;
    // The button of that key (a GtkToolButton), or null.
    GtkWidget* button(const QString& key) const;
    // The buttons left to right, separators left out.
    QList<GtkWidget*> buttons() const;
    // The caption as written, and as shown.
    QString caption(const QString& key) const;
    QString shownCaption(const QString& key) const;
    // Presses the button of that key, as a click would; false when there is none.
    bool click(const QString& key);

Q_SIGNALS:
    void ButtonClick(const QString& key);

private:
    struct Button {
        QString key;
        QString caption;
        GtkWidget* item;
        GtkWidget* inner;  // the item's own button, which takes the keyboard
    };
    static void onClicked(GtkToolButton* button, gpointer self);
    static gboolean onButtonKeyPress(GtkWidget* button, GdkEventKey* event, gpointer self);
    static gboolean onButtonKeyRelease(GtkWidget* button, GdkEventKey* event, gpointer self);
    const Button* find(const QString& key) const;

    GtkWidget* const toolbar_;
    const QString name_;
    const int buttonWidth_;
    const int buttonHeight_;
    QList<Button> buttons_;
    // A held Enter repeats its press: only the first one presses the button.
    bool enterHeld_ = false;
};
