/*
 * Checks the codepage helpers against Qt's windows-1252 decoder, and skips when that decoder is
 * missing. One test walks every byte from 0 to 255: it compares decode, then maps the decoded
 * character back through ansiCode to the same byte. The other checks that characters outside the
 * page get -1 and that encode returns no value.
 */
#include "core/codepage.h"

#include <QStringDecoder>
#include <QTest>

class tst_CodePage : public QObject {
    Q_OBJECT
private slots:
    // Our table must agree with the ICU codec byte for byte, undefined bytes included.
    void agreesWithTheIcuCodecForEveryByte()
    {
        QStringDecoder icu("windows-1252");
        if (!icu.isValid())
            QSKIP("no ICU windows-1252 codec here");
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, char(b));
            const QString expected = icu.decode(one);
            QCOMPARE(codepage::decode(one), expected);
            // Each single byte decodes to one character, and mapping it back must give the same
            // byte, so the table is a round trip.
            QCOMPARE(codepage::ansiCode(expected.at(0)), b);
        }
    }

    void charactersOutsideTheCodePageHaveNoByte()
    {
        QCOMPARE(codepage::ansiCode(QChar(0x4E2D)), -1);
        QCOMPARE(codepage::ansiCode(QChar(0x0100)), -1);
        // encode is all or nothing: one unmapped character leaves the whole optional empty, while
        // "€é" encodes to the two bytes 0x80 0xE9.
        QVERIFY(!codepage::encode(QString::fromUtf8("a\u4e2d")).has_value());
        QCOMPARE(codepage::encode(QString::fromUtf8("\u20ac\u00e9")).value(),
                 QByteArray("\x80\xe9"));
    }
};

QTEST_GUILESS_MAIN(tst_CodePage)
#include "tst_codepage.moc"
