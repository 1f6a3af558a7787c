#pragma once
// Watches the keyboard's Num Lock and Caps Lock (XKB indicators on X11, the lock
// keys' own presses elsewhere) and the program's insert mode, and reports each change.
// Nothing polls: the state is read at start, on the lock keys and on window activation.
#include <QObject>

class LockKeys : public QObject {
    Q_OBJECT
public:
    explicit LockKeys(QObject* parent = nullptr);
    bool numLock() const { return num_; }
    bool capsLock() const { return caps_; }
    bool insert() const { return insert_; }
    void refresh();

signals:
    void changed(bool numLock, bool capsLock, bool insert);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update(bool num, bool caps, bool insert);
    bool num_ = false;
    bool caps_ = false;
    bool insert_ = false;
};
