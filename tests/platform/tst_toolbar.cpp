// The toolbar on its own: a button's key reaches ButtonClick, separators are no buttons,
// and a caption's "&" is shown but never becomes an Alt shortcut.
#include "platform/toolbar.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class tst_Toolbar : public QObject {
    Q_OBJECT
    std::unique_ptr<Toolbar> bar_;

private slots:
    void init()
    {
        bar_ = std::make_unique<Toolbar>(1080, 540);
        // Each button's object name is this name, a dot and its key, such as "bar.back"; the mouse
        // row finds its button that way.
        bar_->setObjectName("bar");
        bar_->addButton("back", "&Back", QIcon(), "Back");
        // The separator gets no key, so keys() and buttons() must skip it and count two.
        bar_->addSeparatorButton();
        // "A && &B" holds an escaped ampersand followed by a lone one that would mark a mnemonic,
        // so both cases meet in one caption.
        bar_->addButton("both", "A && &B", QIcon(), "A and B");
        bar_->show();
        QVERIFY(QTest::qWaitForWindowExposed(bar_.get()));
    }
    void cleanup() { bar_.reset(); }

    void buttonsAreKeyedAndSeparatorsLeftOut()
    {
        // Keys come back in the order the buttons were added.
        QCOMPARE(bar_->keys(), (QStringList{"back", "both"}));
        QCOMPARE(bar_->buttons().size(), 2);
        QCOMPARE(bar_->buttons().last()->objectName(), QStringLiteral("bar.both"));
    }

    void aPressNamesItsKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("click in code") << QStringLiteral("both") << false;
        QTest::newRow("mouse") << QStringLiteral("back") << true;
    }
    void aPressNamesItsKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, byMouse);
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);
        // The mouse row presses the real tool button; the other goes through click(key), which
        // returns true for a known key.
        if (byMouse)
            QTest::mouseClick(bar_->findChild<QToolButton*>("bar." + key), Qt::LeftButton);
        else
            QVERIFY(bar_->click(key));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toString(), key);
        // An unknown key returns false and emits nothing, so the count stays at 1.
        QVERIFY(!bar_->click("missing"));
        QCOMPARE(clicks.size(), 1);
    }

    void enterWithAModifierPressesNothing()
    {
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);
        QToolButton* back = bar_->buttons().first();
        // Return with Ctrl or with Alt must not press the button; only the bare Return afterwards
        // raises ButtonClick.
        QTest::keyClick(back, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(back, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(clicks.size(), 0);
        QTest::keyClick(back, Qt::Key_Return);
        QCOMPARE(clicks.size(), 1);
    }

    void captionsShowTheirAmpersandsWithoutShortcuts()
    {
        // A tool button reads "&&" as a shown "&"; a lone "&" would mark a mnemonic.
        QCOMPARE(bar_->buttonAction("back")->iconText(), QStringLiteral("Back"));
        // iconText drops the mnemonic marker, so "&Back" becomes "Back" and "A && &B" becomes "A
        // && B", while text() keeps the caption as given.
        QCOMPARE(bar_->buttonAction("both")->iconText(), QStringLiteral("A && B"));
        QCOMPARE(bar_->buttonAction("back")->text(), QStringLiteral("&Back"));
        for (QToolButton* button : bar_->buttons())
            QVERIFY(button->shortcut().isEmpty());
        // The accessible name is the caption as a reader hears it: the escaped "&&" becomes one
        // "&" and the marker is gone.
        QCOMPARE(bar_->buttons().last()->accessibleName(), QStringLiteral("A & B"));
    }
};

QTEST_MAIN(tst_Toolbar)
#include "tst_toolbar.moc"
