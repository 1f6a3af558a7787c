// The lock keys on their own: Insert is the program's own state, toggled once per press
// however many widgets the key event passes; ordinary keys change nothing. Without an X
// display the lock keys' own presses are tracked the same way.
#include "platform/lockkeys.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class tst_LockKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> window_;
    QLineEdit* edit_ = nullptr;

private slots:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        edit_ = new QLineEdit;
        layout->addWidget(edit_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        edit_->setFocus();
    }
    void cleanup() { window_.reset(); }

    void insertTogglesOncePerPress()
    {
        LockKeys keys;
        QSignalSpy changed(&keys, &LockKeys::changed);
        QVERIFY(!keys.insert());

        QTest::keyClick(edit_, Qt::Key_Insert);
        QVERIFY(keys.insert());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().at(2).toBool(), true);

        // A held key repeats presses: the state stays.
        QTest::keyPress(edit_, Qt::Key_Insert);
        QTest::simulateEvent(edit_, true, Qt::Key_Insert, {}, QString(), true);
        QTest::keyRelease(edit_, Qt::Key_Insert);
        QVERIFY(!keys.insert());
        QCOMPARE(changed.size(), 2);
    }

    void ordinaryKeysChangeNothing()
    {
        LockKeys keys;
        QSignalSpy changed(&keys, &LockKeys::changed);
        QTest::keyClicks(edit_, "typed text");
        QTest::keyClick(edit_, Qt::Key_Return);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!keys.insert());
    }

    void lockKeysAreTrackedWithoutADisplay_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Num Lock") << int(Qt::Key_NumLock);
        QTest::newRow("Caps Lock") << int(Qt::Key_CapsLock);
    }
    void lockKeysAreTrackedWithoutADisplay()
    {
        QFETCH(int, key);
        LockKeys keys;
        const bool num = keys.numLock();
        const bool caps = keys.capsLock();
        QTest::keyClick(edit_, Qt::Key(key));
        QCOMPARE(keys.numLock(), key == Qt::Key_NumLock ? !num : num);
        QCOMPARE(keys.capsLock(), key == Qt::Key_CapsLock ? !caps : caps);
        QVERIFY(!keys.insert());
    }
};

QTEST_MAIN(tst_LockKeys)
#include "tst_lockkeys.moc"
