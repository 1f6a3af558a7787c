/*
 * Table-driven checks of the form-posting helpers: formEncode escapes one value, PackPostData
 * turns a body into the bytes posted, loginBody joins the two credential fields, and
 * formHeaderText gives the header line. formEncode works on single Windows-1252 bytes: letters,
 * digits, *-._ and space pass unchanged, the other bytes in these rows become %XX in upper-case
 * hex, and a character with no byte fails with errors::Overflow. PackPostData then turns each
 * space into '+', so a login body goes through both steps.
 */
#include "account/formpost.h"

#include <QTest>

using namespace account;

class tst_FormPost : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesFormValues_data();
    void encodesFormValues();
    void packsPostData_data();
    void packsPostData();
    void loginBodyEscapesValues_data();
    void loginBodyEscapesValues();
    void headerIsOneCompleteLine();
};

void tst_FormPost::encodesFormValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("encoded");
    // An empty value encodes to an empty text and still counts as success.
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("letters and digits") << "azAZ09" << true << "azAZ09";
    QTest::newRow("kept marks") << "*-._" << true << "*-._";
    // The space is left for PackPostData, which turns it into '+' (see the packsPostData rows).
    QTest::newRow("space stays") << "a b" << true << "a b";
    QTest::newRow("form syntax") << "&=+%" << true << "%26%3D%2B%25";
    QTest::newRow("tilde and slash") << "~/" << true << "%7E%2F";
    QTest::newRow("line break") << "\r\n" << true << "%0D%0A";
    QTest::newRow("control") << QString(QChar(0)) << true << "%00";
    // Characters with a single code-page byte are escaped as that byte, not as UTF-8: é gives one
    // escape, %E9, not two.
    QTest::newRow("latin-1") << QString::fromUtf8("é\u00FF") << true << "%E9%FF";
    // € and Š exist only in Windows-1252, so their escapes show the encoder uses that code page
    // rather than Latin-1.
    QTest::newRow("windows-1252 only") << QString::fromUtf8("€Š") << true << "%80%8A";
    // 0x81 has no character in Windows-1252, yet it still maps to its own byte and is not refused.
    QTest::newRow("undefined byte 0x81") << QString(QChar(0x81)) << true << "%81";
    // 中 has no byte in the code page, so the encode fails and no text is compared.
    QTest::newRow("outside windows-1252") << QString::fromUtf8("a中") << false << "";
}

void tst_FormPost::encodesFormValues()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(QString, encoded);
    const Result<QString> r = formEncode(value);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(r.value(), encoded);
    else
        QCOMPARE(r.failure().code, errors::Overflow);
}

void tst_FormPost::packsPostData_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("error");  // 0 for success
    QTest::addColumn<QByteArray>("after");
    const QByteArray old("earlier content");
    // Each space becomes '+' one for one: two spaces give two plus signs.
    QTest::newRow("space to plus") << QByteArray() << "a b  c" << 0 << QByteArray("a+b++c");
    QTest::newRow("empty values") << QByteArray() << "UserLogin=&UserPassword=" << 0
                                  << QByteArray("UserLogin=&UserPassword=");
    // The body is packed one byte per character, in the same code page formEncode uses, with no
    // escaping.
    QTest::newRow("single bytes") << QByteArray() << QString::fromUtf8("é€\u0081") << 0
                                  << QByteArray("\xE9\x80\x81");
    // An empty body succeeds but leaves whatever the array held; only a non-empty body replaces
    // it.
    QTest::newRow("empty body leaves array") << old << "" << 0 << old;
    QTest::newRow("replaces whole") << old << "ab" << 0 << QByteArray("ab");
    // 32768 characters is the largest body accepted; one more fails with errors::Overflow and,
    // like a character outside the code page, leaves the array as it was.
    QTest::newRow("32768 characters")
        << old << QString(32768, QLatin1Char('x')) << 0 << QByteArray(32768, 'x');
    QTest::newRow("32769 characters")
        << old << QString(32769, QLatin1Char('x')) << errors::Overflow << old;
    QTest::newRow("outside windows-1252")
        << old << QString::fromUtf8("ab中") << errors::Overflow << old;
}

void tst_FormPost::packsPostData()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, body);
    QFETCH(int, error);
    QFETCH(QByteArray, after);
    QByteArray bytes = before;
    const Status s = PackPostData(bytes, body);
    QCOMPARE(s.ok() ? 0 : s.failure().code, error);
    QCOMPARE(bytes, after);
}

void tst_FormPost::loginBodyEscapesValues_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("postData");  // empty when PackPostData must refuse
    QTest::newRow("empty values") << ""
                                  << "" << QByteArray("UserLogin=&UserPassword=");
    // Each value goes through formEncode and then PackPostData: 'john doe' becomes john+doe, while
    // the '+' typed in the password arrives as %2B.
    QTest::newRow("space and form syntax")
        << "john doe"
        << "p&w+%=" << QByteArray("UserLogin=john+doe&UserPassword=p%26w%2B%25%3D");
    QTest::newRow("q and m") << "q"
                             << "m" << QByteArray("UserLogin=q&UserPassword=m");
    QTest::newRow("accented") << QString::fromUtf8("jörg") << "x"
                              << QByteArray("UserLogin=j%F6rg&UserPassword=x");
    // A user name outside the code page makes PackPostData refuse, so the array stays empty.
    QTest::newRow("outside windows-1252") << QString::fromUtf8("中") << "x" << QByteArray();
}

void tst_FormPost::loginBodyEscapesValues()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, postData);
    QByteArray bytes;
    const Status s = PackPostData(bytes, loginBody({user, password}));
    // Success is expected exactly when the row gives post data.
    QCOMPARE(s.ok(), !postData.isEmpty());
    QCOMPARE(bytes, postData);
}

void tst_FormPost::headerIsOneCompleteLine()
{
    // The header is compared whole, so its closing CR LF is part of the rule.
    QCOMPARE(formHeaderText(),
             QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"));
}

QTEST_GUILESS_MAIN(tst_FormPost)
#include "tst_formpost.moc"
