// The address box on its own: Enter is reported with the text exactly as typed and
// nothing of the combo box's own (no insert, no completion, no case folding) follows;
// only the program appends to the list, and appending leaves the text alone.
#include "platform/addressbox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// codes_ records every code KeyPress reports. replaceWith_, when 0 or more, is written back
// through the reference so the box acts on that code instead.
class tst_AddressBox : public QObject {
    Q_OBJECT
    std::unique_ptr<AddressBox> box_;
    QList<int> codes_;
    int replaceWith_ = -1;

    void handleKeyPress(int& keyAscii)
    {
        codes_.append(keyAscii);
        if (replaceWith_ >= 0)
            keyAscii = replaceWith_;
    }

private slots:
    void init()
    {
        codes_.clear();
        replaceWith_ = -1;
        box_ = std::make_unique<AddressBox>();
        // The code is passed out by reference: direct connections only.
        connect(box_.get(), &AddressBox::KeyPress, this, &tst_AddressBox::handleKeyPress,
                Qt::DirectConnection);
        box_->show();
        // Simulated keys reach only a shown, exposed, focused box.
        QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
        box_->setFocus();
    }
    void cleanup() { box_.reset(); }

    void enterReportsTheTextAsTyped_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("Return, empty list") << int(Qt::Key_Return) << QStringList();
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QStringList();
        QTest::newRow("an entry of another case")
            << int(Qt::Key_Return) << QStringList{"http://a.test/path"};
        QTest::newRow("an entry it begins")
            << int(Qt::Key_Return) << QStringList{"http://a.test/PATH/longer"};
    }
    void enterReportsTheTextAsTyped()
    {
        QFETCH(int, key);
        QFETCH(QStringList, list);
        for (const QString& item : list)
            box_->appendItem(item);
        box_->setText(QString());
        QTest::keyClicks(box_.get(), "http://a.test/PATH");
        QSignalSpy activated(box_.get(), &QComboBox::textActivated);
        QString textAtEnter;
        // A second handler reads the text at the moment code 13 arrives, showing the text is
        // already whole when Enter is reported.
        connect(box_.get(), &AddressBox::KeyPress, this, [&](int code) {
            if (code == 13)
                textAtEnter = box_->text();
        });

        QTest::keyClick(box_.get(), Qt::Key(key));
        // Return and keypad Enter are both reported as 13.
        QCOMPARE(codes_.last(), 13);
        QCOMPARE(textAtEnter, QStringLiteral("http://a.test/PATH"));
        QCOMPARE(box_->text(), QStringLiteral("http://a.test/PATH"));
        // Enter adds no entry, even when a list entry differs only in case or starts with the
        // typed text.
        QCOMPARE(box_->count(), list.size());
    }

    void aHandlerCanSwallowAKey()
    {
        QTest::keyClicks(box_.get(), "ab");
        QCOMPARE(codes_, (QList<int>{'a', 'b'}));
        // A handler that writes 0 swallows the key, so C never reaches the text.
        replaceWith_ = 0;
        QTest::keyClick(box_.get(), Qt::Key_C);
        QCOMPARE(box_->text(), QStringLiteral("ab"));
    }

    void appendingLeavesTheTextAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty text, first entry") << QString();
        QTest::newRow("typed text") << QStringLiteral("typed");
    }
    void appendingLeavesTheTextAlone()
    {
        QFETCH(QString, text);
        box_->setText(text);
        QSignalSpy changed(box_.get(), &QComboBox::currentTextChanged);
        // Duplicates and a case variant are each kept as separate entries, three in all. Neither
        // the text nor currentTextChanged moves.
        box_->appendItem("http://one.test/");
        box_->appendItem("http://one.test/");
        box_->appendItem("HTTP://ONE.TEST/");
        QCOMPARE(box_->text(), text);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(box_->count(), 3);
        QCOMPARE(box_->itemText(2), QStringLiteral("HTTP://ONE.TEST/"));
    }
};

QTEST_MAIN(tst_AddressBox)
#include "tst_addressbox.moc"
