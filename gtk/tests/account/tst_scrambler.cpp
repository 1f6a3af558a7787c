/*
 * Checks the credential scrambler on its own: keyByte folds a key's decimal text into one byte,
 * and EncryptDecrypt maps text to text of the same length and back through the same call. The
 * tests also cover its yield callback, its refusal of text outside the single-byte code page, and
 * the path from credentialsPlaintext through a stored file to splitCredentials. Texts are built
 * from byte codes through codepage::ansiChar, so any of the 256 bytes can appear, including those
 * Windows-1252 leaves undefined. kNoYield is an empty function, passed where a test does not count
 * yields.
 */
#include "account/credentials.h"
#include "account/scrambler.h"
#include "core/codepage.h"
#include "files/textfiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace account;

namespace {

// Builds a text from single-byte codes, so rows can name any byte.
QString ansi(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s += codepage::ansiChar(static_cast<unsigned char>(c));
    return s;
}

const std::function<void()> kNoYield;

}

class tst_Scrambler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyByteFoldsDecimalText_data();
    void keyByteFoldsDecimalText();
    void knownCiphertext_data();
    void knownCiphertext();
    void roundTripsEveryByteAtEveryLength();
    void yieldsBeforeEveryTenthCharacter_data();
    void yieldsBeforeEveryTenthCharacter();
    void refusesTextOutsideCodePage();
    void storedCredentialsReadBack_data();
    void storedCredentialsReadBack();
    void splitsCredentialText_data();
    void splitsCredentialText();
};

void tst_Scrambler::keyByteFoldsDecimalText_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("byte");
    // The credential key gives 240 (0xF0), the byte tst_Login XORs with to build stored files.
    QTest::newRow("credential key") << kCredentialKey << 240;
    // Each character of the key's decimal text is XORed into 205: key 0 is the text "0", so 205 ^
    // 48 = 253.
    QTest::newRow("zero") << 0 << (205 ^ '0');
    // A negative key keeps its minus sign in the text: -1 folds in '-' (45) and '1' (49), giving
    // 209.
    QTest::newRow("negative") << -1 << (205 ^ '-' ^ '1');
}

void tst_Scrambler::keyByteFoldsDecimalText()
{
    QFETCH(int, key);
    QFETCH(int, byte);
    QCOMPARE(int(keyByte(key)), byte);
}

void tst_Scrambler::knownCiphertext_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("cipher");
    // Empty text maps to empty text without error.
    QTest::newRow("empty") << QString() << QString();
    // 0x81 and 0x9D: the bytes a strict Windows-1252 codec would lose.
    QTest::newRow("q") << "q" << ansi({0x81});
    QTest::newRow("m") << "m" << ansi({0x9D});
    // Both commas give the same byte, here and in the layout row, so in these rows a character's
    // output does not depend on its position.
    QTest::newRow("two commas") << ",," << ansi({0xDC, 0xDC});
    QTest::newRow("layout") << "Az,0," << ansi({0xB1, 0x8A, 0xDC, 0xC0, 0xDC});
    QTest::newRow("high bytes") << ansi({0xF0, 0x0F, 0xFF}) << ansi({0x00, 0xFF, 0x0F});
}

void tst_Scrambler::knownCiphertext()
{
    QFETCH(QString, plain);
    QFETCH(QString, cipher);
    // Each row is checked both ways: applying EncryptDecrypt to the cipher must give back the
    // plain text.
    QCOMPARE(EncryptDecrypt(plain, kCredentialKey, kNoYield), cipher);
    QCOMPARE(EncryptDecrypt(cipher, kCredentialKey, kNoYield), plain);
}

void tst_Scrambler::roundTripsEveryByteAtEveryLength()
{
    // 31 lengths times 256 starting bytes; with a step of 37, neighbouring characters are
    // different bytes, and across the starts every byte appears at every position.
    for (int length = 0; length <= 30; ++length) {
        for (int start = 0; start < 256; ++start) {
            QString plain;
            for (int i = 0; i < length; ++i)
                plain += codepage::ansiChar(static_cast<unsigned char>((start + i * 37) % 256));
            const QString cipher = EncryptDecrypt(plain, kCredentialKey, kNoYield);
            // The output keeps the length, and no character may come back unchanged.
            QCOMPARE(cipher.size(), plain.size());
            for (qsizetype i = 0; i < length; ++i)
                QVERIFY(cipher[i] != plain[i]);
            // A second pass with the same key restores the input.
            QCOMPARE(EncryptDecrypt(cipher, kCredentialKey, kNoYield), plain);
        }
    }
}

void tst_Scrambler::yieldsBeforeEveryTenthCharacter_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("yields");
    // One yield per full ten characters: 25 gives two, 9 gives none.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("9") << 9 << 0;
    QTest::newRow("10") << 10 << 1;
    QTest::newRow("19") << 19 << 1;
    QTest::newRow("25") << 25 << 2;
    QTest::newRow("30") << 30 << 3;
}

void tst_Scrambler::yieldsBeforeEveryTenthCharacter()
{
    QFETCH(int, length);
    QFETCH(int, yields);
    int count = 0;
    const QString out =
        EncryptDecrypt(QString(length, QLatin1Char('x')), kCredentialKey, [&] { ++count; });
    QCOMPARE(out.size(), length);
    QCOMPARE(count, yields);
}

void tst_Scrambler::refusesTextOutsideCodePage()
{
    // Long enough to yield: a refusal must come before any handler gets to run.
    const QString text = QString(20, QLatin1Char('a')) + QChar(0x4E2D);
    int count = 0;
    // scramble reports the refusal with no value and zero yields; EncryptDecrypt returns an empty
    // text for the same input.
    QVERIFY(!scramble(text, kCredentialKey, [&] { ++count; }).has_value());
    QCOMPARE(count, 0);
    QCOMPARE(EncryptDecrypt(text, kCredentialKey, kNoYield), QString());
}

void tst_Scrambler::storedCredentialsReadBack_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("appended");  // bytes added to the file by someone else
    QTest::addColumn<QString>("readUser");
    QTest::addColumn<QString>("readPassword");
    QTest::newRow("plain") << "alice"
                           << "s3cret"
                           << ""
                           << "alice"
                           << "s3cret";
    QTest::newRow("q and m") << "qm"
                             << "mq"
                             << ""
                             << "qm"
                             << "mq";
    QTest::newRow("both empty") << ""
                                << ""
                                << ""
                                << ""
                                << "";
    // Fields end at the first commas: a comma in the password cuts it short, and one in the user
    // name pushes the rest into the password.
    QTest::newRow("comma in password") << "bob"
                                       << "a,b"
                                       << ""
                                       << "bob"
                                       << "a";
    QTest::newRow("comma in user") << "b,ob"
                                   << "pw"
                                   << ""
                                   << "b"
                                   << "ob";
    // Bytes appended after the stored text are unscrambled with it but end up past the password
    // field and are ignored.
    QTest::newRow("trailing CR LF") << "carol"
                                    << "pw"
                                    << "\r\n"
                                    << "carol"
                                    << "pw";
    // High bytes, 0x81 and 0x9D among them, must survive writeText and readText unchanged.
    QTest::newRow("every high byte")
        << ansi({0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xFF}) << ansi({0xA0, 0xDC}) << ""
        << ansi({0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xFF}) << ansi({0xA0, 0xDC});
}

void tst_Scrambler::storedCredentialsReadBack()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, appended);
    QFETCH(QString, readUser);
    QFETCH(QString, readPassword);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = credentialsPath(dir.path());
    const QString plain = credentialsPlaintext(user, password);
    // The plain text is scrambled with the same call that later unscrambles it, then written with
    // whatever the row appends.
    const QString stored = EncryptDecrypt(plain, kCredentialKey, kNoYield);
    QCOMPARE(stored.size(), plain.size());
    QVERIFY(files::writeText(stored + appended, path).ok());

    const Result<QString> read = files::readText(path);
    QVERIFY(read.ok());
    // Read, unscramble with the same key, then split, in that order.
    const Credentials c = splitCredentials(EncryptDecrypt(read.value(), kCredentialKey, kNoYield));
    QCOMPARE(c.user, readUser);
    QCOMPARE(c.password, readPassword);
}

void tst_Scrambler::splitsCredentialText_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Missing fields come out empty rather than failing.
    QTest::newRow("empty text") << ""
                                << ""
                                << "";
    QTest::newRow("one field") << "onlyuser"
                               << "onlyuser"
                               << "";
    QTest::newRow("one field and comma") << "onlyuser,"
                                         << "onlyuser"
                                         << "";
    QTest::newRow("two fields, no trailing comma") << "u,p"
                                                   << "u"
                                                   << "p";
    // Only the first two fields count; anything after the second comma is ignored.
    QTest::newRow("extra fields") << "u,p,x,y"
                                  << "u"
                                  << "p";
    QTest::newRow("line break after layout") << "u,p,\r\n"
                                             << "u"
                                             << "p";
}

void tst_Scrambler::splitsCredentialText()
{
    QFETCH(QString, plain);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const Credentials c = splitCredentials(plain);
    QCOMPARE(c.user, user);
    QCOMPARE(c.password, password);
}

QTEST_GUILESS_MAIN(tst_Scrambler)
#include "tst_scrambler.moc"
