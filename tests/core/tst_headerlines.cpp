// Header lines as the browser component took them, read into name/value pairs.
#include "core/headerlines.h"

#include <QTest>

// Reads CRLF-separated lines with parseHeaderLines and compares the result as an ordered
// HeaderList of name/value pairs.
class tst_HeaderLines : public QObject {
    Q_OBJECT

private slots:
    void linesBecomePairs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<HeaderList>("expected");
        QTest::newRow("empty") << QString() << HeaderList();
        QTest::newRow("two lines")
            << QStringLiteral("A: 1\r\nB: 2\r\n") << HeaderList{{"A", "1"}, {"B", "2"}};
        QTest::newRow("colon in the value")
            << QStringLiteral("Referer: http://h/p") << HeaderList{{"Referer", "http://h/p"}};
        // Lines with no colon or an empty name are dropped; "C:" keeps its name with an empty
        // value.
        QTest::newRow("no colon, no name")
            << QStringLiteral("junk\r\n: v\r\nC:\r\n") << HeaderList{{"C", ""}};
        // Names and values are trimmed and blank lines skipped.
        QTest::newRow("spaces around the colon, empty lines")
            << QStringLiteral("\r\n  Content-Type :  text/plain  \r\n\r\nX-Extra: yes\r\n")
            << HeaderList{{"Content-Type", "text/plain"}, {"X-Extra", "yes"}};
    }
    void linesBecomePairs()
    {
        QFETCH(QString, text);
        QFETCH(HeaderList, expected);
        QCOMPARE(parseHeaderLines(text), expected);
    }
};

QTEST_MAIN(tst_HeaderLines)
#include "tst_headerlines.moc"
