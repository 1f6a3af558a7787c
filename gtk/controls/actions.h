#pragma once
// The window's commands, one action each, with every key that runs it (Ctrl+L, Alt+D and
// F6 are one action). The keys are the window's: they run before the control or page that
// has the keyboard sees them, except a key that control claims (controls/keyclaims.h) and
// a key whose action's rule says no at that moment; those go on to the control. The menus
// show an action's first key and run the action (controls/menubar.h).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtk/gtk.h>

class Actions : public QObject {
    Q_OBJECT
public:
    using Rule = std::function<bool()>;

    explicit Actions(QObject* parent = nullptr);
    ~Actions() override;

    // Keys in gtk_accelerator_parse's form: "<Control>l", "<Alt>d", "F6", "<Shift>F3". The
    // action runs only while `context` lives, and while `enabled`, when given, says yes.
    void add(const QString& name, QObject* context, std::function<void()> run,
             const QStringList& keys = {}, Rule enabled = {});
    // The window whose keys the actions take.
    void attach(GtkWidget* window);

    // Runs the action as its menu item or key would; false when it is unknown, gone or its
    // rule says no.
    bool activate(const QString& name);
    bool isEnabled(const QString& name) const;
    bool contains(const QString& name) const;
    // The action's first key, as a menu shows it; false when it has none.
    bool firstKey(const QString& name, guint* keyval, GdkModifierType* modifiers) const;
    // The action a key press names, or the empty text. Shifted symbols match without their
    // Shift (Ctrl+Shift+= is Ctrl++), letters match in any case but keep Shift apart
    // (Ctrl+Y is not Ctrl+Shift+Y), and a layout without Latin letters uses its first
    // group's (Ctrl+L on a Cyrillic layout).
    QString actionOfKey(const GdkEventKey* event) const;

Q_SIGNALS:
    void triggered(const QString& name);

private:
    struct Key {
        guint keyval;
        GdkModifierType modifiers;
    };
    struct Action {
        QString name;
        QPointer<QObject> context;
        std::function<void()> run;
        QList<Key> keys;
        Rule enabled;
        bool hasContext;
    };

    static gboolean onWindowKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
    static void onWindowDestroyed(gpointer self, GObject* window);
    bool handleKeyPress(GtkWidget* window, const GdkEventKey* event);
    const Action* find(const QString& name) const;
    bool mayRun(const Action& action) const;
    void detach();

    QList<Action> actions_;
    GtkWidget* window_ = nullptr;
};
