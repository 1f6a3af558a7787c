// The lock keys on their own: Insert is the program's own state, toggled once per press
// however long the key is held; ordinary keys change nothing. Num Lock and Caps Lock follow
// the keyboard itself: pressed on the X server's keyboard, each change is reported once.
#include "controls/lockkeys.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QSignalSpy>

class tst_LockKeys : public QObject {
    Q_OBJECT
    GtkWidget* window_ = nullptr;
    GtkWidget* edit_ = nullptr;

private Q_SLOTS:
    void init()
    {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        edit_ = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(window_), edit_);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        gtk_widget_grab_focus(edit_);
    }
    void cleanup() { gtk_widget_destroy(window_); }

    void insertTogglesOncePerPress()
    {
        LockKeys keys;
        keys.watch(window_);
        QSignalSpy changed(&keys, &LockKeys::changed);
        QVERIFY(!keys.insert());

        realinput::keyClick(GDK_KEY_Insert);
        QVERIFY(keys.insert());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().at(2).toBool(), true);

        // A held key repeats its press: the state changes once.
        realinput::keyPress(GDK_KEY_Insert);
        realinput::keyPress(GDK_KEY_Insert);
        realinput::keyPress(GDK_KEY_Insert);
        realinput::keyRelease(GDK_KEY_Insert);
        QVERIFY(!keys.insert());
        QCOMPARE(changed.size(), 2);
    }

    void insertOutsideAWatchedWindowCountsNothing()
    {
        LockKeys keys;
        realinput::keyClick(GDK_KEY_Insert);
        QVERIFY(!keys.insert());
    }

    void ordinaryKeysChangeNothing()
    {
        LockKeys keys;
        keys.watch(window_);
        QSignalSpy changed(&keys, &LockKeys::changed);
        realinput::typeText("typed text");
        realinput::keyClick(GDK_KEY_Return);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!keys.insert());
        QCOMPARE(QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(edit_))),
                 QStringLiteral("typed text"));
    }

    void lockKeysFollowTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Num Lock") << int(GDK_KEY_Num_Lock);
        QTest::newRow("Caps Lock") << int(GDK_KEY_Caps_Lock);
    }
    void lockKeysFollowTheKeyboard()
    {
        QFETCH(int, key);
        LockKeys keys;
        keys.watch(window_);
        const bool num = keys.numLock();
        const bool caps = keys.capsLock();
        QSignalSpy changed(&keys, &LockKeys::changed);

        realinput::keyClick(guint(key));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(keys.numLock(), key == GDK_KEY_Num_Lock ? !num : num);
        QCOMPARE(keys.capsLock(), key == GDK_KEY_Caps_Lock ? !caps : caps);
        QVERIFY(!keys.insert());
        // A second object reads the same state at once.
        LockKeys fresh;
        QCOMPARE(fresh.numLock(), keys.numLock());
        QCOMPARE(fresh.capsLock(), keys.capsLock());

        realinput::keyClick(guint(key));
        QTRY_COMPARE(changed.size(), 2);
        QCOMPARE(keys.numLock(), num);
        QCOMPARE(keys.capsLock(), caps);
    }
};

CORV_GTK_TEST_MAIN(tst_LockKeys)
#include "tst_lockkeys.moc"
