#pragma once
// The keyboard's Num Lock and Caps Lock, read from GDK's keymap and followed through its
// state-changed signal, and the program's insert mode, which the keyboard does not keep:
// one press of Insert in a watched window toggles it, however long the key is held. Each
// change is reported once. Nothing polls.
#include <QObject>

#include <gtk/gtk.h>

#include <vector>

class LockKeys : public QObject {
    Q_OBJECT
public:
    // Reads the keymap of the default display; without a display both locks stay off.
    explicit LockKeys(QObject* parent = nullptr);
    ~LockKeys() override;

    bool numLock() const { return num_; }
    bool capsLock() const { return caps_; }
    bool insert() const { return insert_; }
    // Insert presses in this window count.
    void watch(GtkWidget* window);
    void refresh();

Q_SIGNALS:
    void changed(bool numLock, bool capsLock, bool insert);

private:
    static void onKeymapStateChanged(GdkKeymap* keymap, gpointer self);
    static gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self);
    static gboolean onKeyRelease(GtkWidget* window, GdkEventKey* event, gpointer self);
    void update(bool num, bool caps, bool insert);

    GdkKeymap* keymap_ = nullptr;
    std::vector<GtkWidget*> windows_;
    bool num_ = false;
    bool caps_ = false;
    bool insert_ = false;
    bool insertHeld_ = false;
};
