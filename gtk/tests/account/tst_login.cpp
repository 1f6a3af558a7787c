// The automatic login on a recording fake pane and tab strip: the stored credentials are
// read, unscrambled through the dialog's routine and posted to the login page, and the
// service tab is selected, whatever step fails before.
#include "account/credentials.h"
#include "account/formpost.h"
#include "account/login.h"
#include "account/scrambler.h"
#include "core/codepage.h"
#include "files/textfiles.h"
#include "support/fakecontrols.h"
#include "support/fakepane.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace account;

namespace {

// The service home the context hands the login; with it, the post is expected at kLoginPage, the
// logincheck page under it.
const QString kHome = QStringLiteral("https://service.test");
const QString kLoginPage = QStringLiteral("https://service.test/ca/features/logincheck.cfm");

// Builds the bytes the credentials file holds: the text in the single-byte code page, each byte
// XORed with 0xF0, the byte tst_Scrambler expects keyByte to give for kCredentialKey.
// codepage::encode must succeed, so callers pass only code-page text.
QByteArray storedBytes(const QString& plain)
{
    QByteArray bytes = codepage::encode(plain).value();
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ 0xF0);
    return bytes;
}

// Succeeds only when the file opens, is truncated and takes every byte.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}

class tst_Login : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void postsStoredCredentials_data();
    void postsStoredCredentials();
    void refusedNavigationStillSelectsTab();
    void startupStepNeedsTheFile_data();
    void startupStepNeedsTheFile();
    void controlsGoneDuringUnscramble_data();
    void controlsGoneDuringUnscramble();
    void savedCredentialsArePosted_data();
    void savedCredentialsArePosted();
    void withoutTheDialogTheScramblerUnscrambles();

private:
    LoginContext context();

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<FakePane> pane_;
    std::unique_ptr<FakeTabStrip> tabs_;
    // Every key the login passes to the unscramble routine, in call order.
    QList<int> keys_;
    // Run at each yield of the unscrambling when set; controlsGoneDuringUnscramble uses it to
    // destroy the controls mid-login.
    std::function<void()> onUnscramble_;
};

void tst_Login::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = credentialsPath(dir_->path());
    pane_ = std::make_unique<FakePane>();
    tabs_ = std::make_unique<FakeTabStrip>();
    // Tab 2 is selected first, so a test can tell whether the login selected tab 1.
    tabs_->selectTab(2);
    keys_.clear();
    // Each test starts from a new temporary folder, fresh fakes and no recorded keys or handler.
    onUnscramble_ = nullptr;
}

void tst_Login::cleanup()
{
    // The fakes go before the folder; a test may already have reset either of them, and reset on
    // an empty pointer does nothing.
    tabs_.reset();
    pane_.reset();
    dir_.reset();
}

// The dialog's EncryptDecrypt is the scrambler with the events let through at every tenth
// character; here it also records the key and may run a test's handler.
LoginContext tst_Login::context()
{
    LoginContext ctx;
    ctx.stateFolder = dir_->path();
    ctx.serviceHome = kHome;
    // The lambda reads onUnscramble_ when it runs, not when context() builds it.
    ctx.unscramble = [this](const QString& str, int key) {
        keys_ << key;
        return EncryptDecrypt(str, key, [this] {
            if (onUnscramble_)
                onUnscramble_();
        });
    };
    // The controls go in as raw pointers to the fakes, so a test can destroy them while the login
    // still holds the context.
    ctx.Web2 = pane_.get();
    ctx.tabs = tabs_.get();
    return ctx;
}

void tst_Login::postsStoredCredentials_data()
{
    QTest::addColumn<QString>("file");  // "none", "folder", or the raw bytes in latin-1
    QTest::addColumn<QByteArray>("postData");
    const QByteArray noValues("UserLogin=&UserPassword=");
    // With no readable file the login still posts, with both fields empty.
    QTest::newRow("missing") << "none" << noValues;
    QTest::newRow("folder of that name") << "folder" << noValues;
    QTest::newRow("empty") << "" << noValues;
    // 0xF0 0xF1 unscramble to the control codes 0 and 1, and no comma.
    QTest::newRow("junk") << QString::fromLatin1("\xF0\xF1")
                          << QByteArray("UserLogin=%00%01&UserPassword=");
    // The CR LF is appended unscrambled after the layout's closing comma, so it ends up past the
    // password field and the fields read back whole.
    QTest::newRow("good, line break after")
        << QString::fromLatin1(storedBytes(QStringLiteral("john doe,p&w+%=,")) + "\r\n")
        << QByteArray("UserLogin=john+doe&UserPassword=p%26w%2B%25%3D");
    QTest::newRow("q and m") << QString::fromLatin1(storedBytes(QStringLiteral("q,m,")))
                             << QByteArray("UserLogin=q&UserPassword=m");
    // Once encoded the body passes 32,768 characters: the post goes out empty.
    QTest::newRow("too long to pack") << QString::fromLatin1(
        storedBytes(QString(11000, QLatin1Char('&')) + QStringLiteral(",pw,")))
                                      << QByteArray();
}

void tst_Login::postsStoredCredentials()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, postData);
    if (file == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path_));
    else if (file != QLatin1String("none"))
        QVERIFY(writeBytes(path_, file.toLatin1()));
    // Counts the Click signals the tab strip emits when the login selects the service tab.
    QSignalSpy clicks(tabs_.get(), &TabStrip::Click);

    loadPasswordInit(context());

    // Every row, even a missing file, makes exactly one call on the pane: the post to the login
    // page.
    QCOMPARE(pane_->calls, QStringList{"post(" + kLoginPage + ")"});
    const FakePane::Post& post = pane_->posts.at(0);
    QCOMPARE(post.body, postData);
    QCOMPARE(post.headers, (HeaderList{{"Content-Type", "application/x-www-form-urlencoded"}}));
    // The unscramble routine runs once with kCredentialKey, even when there was no file to read.
    QCOMPARE(keys_, QList<int>{kCredentialKey});
    // The service tab is selected and clicked once, whatever the file held.
    QCOMPARE(tabs_->SelectedIndex(), 1);
    QCOMPARE(clicks.size(), 1);
}

// A service address no form can be posted to: the pane refuses the post, the tab is
// still selected.
void tst_Login::refusedNavigationStillSelectsTab()
{
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("u,p,"))));
    LoginContext ctx = context();
    // Only the scheme changes; the rest of the setup matches a successful login.
    ctx.serviceHome = QStringLiteral("ftp://service.test");
    loadPasswordInit(ctx);
    // The refused post leaves no call at all on the pane.
    QCOMPARE(pane_->calls, QStringList());
    QCOMPARE(tabs_->SelectedIndex(), 1);
}

void tst_Login::startupStepNeedsTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("posted");
    // Unlike loadPasswordInit, the startup step does nothing without a file at the path, and a
    // folder of that name counts as none: no post, and tab 2 from init stays selected.
    QTest::newRow("no file") << "none" << false;
    QTest::newRow("folder of that name") << "folder" << false;
    // An empty file is enough for the step to go ahead and post.
    QTest::newRow("empty file") << "" << true;
    QTest::newRow("stored pair") << "u,p," << true;
}

void tst_Login::startupStepNeedsTheFile()
{
    QFETCH(QString, file);
    QFETCH(bool, posted);
    if (file == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path_));
    else if (file != QLatin1String("none"))
        QVERIFY(writeBytes(path_, storedBytes(file)));

    startupLoginStep(context());
    QCOMPARE(pane_->posts.size(), posted ? 1 : 0);
    QCOMPARE(tabs_->SelectedIndex(), posted ? 1 : 2);
}

void tst_Login::controlsGoneDuringUnscramble_data()
{
    QTest::addColumn<bool>("deletePane");
    QTest::addColumn<bool>("deleteTabs");
    QTest::newRow("pane") << true << false;
    QTest::newRow("tab strip") << false << true;
    QTest::newRow("both") << true << true;
}

// The credentials are long enough for the unscrambling to let other handlers run, which
// close the window meanwhile.
void tst_Login::controlsGoneDuringUnscramble()
{
    QFETCH(bool, deletePane);
    QFETCH(bool, deleteTabs);
    // These 18 characters pass ten, so the unscrambling yields once, by the
    // one-yield-per-ten-characters rule tst_Scrambler checks.
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("someone,something,"))));
    int yields = 0;
    // Each yield deletes the chosen controls; a later yield finds them already empty.
    onUnscramble_ = [&] {
        ++yields;
        if (deletePane)
            pane_.reset();
        if (deleteTabs)
            tabs_.reset();
    };
    const LoginContext ctx = context();
    loadPasswordInit(ctx);
    // Proves the handler ran, so the controls really were gone before the login finished.
    QVERIFY(yields > 0);
    // Only a control that survived is checked: it still gets its post or its selection.
    if (pane_)
        QCOMPARE(pane_->posts.size(), 1);
    if (tabs_)
        QCOMPARE(tabs_->SelectedIndex(), 1);
}

void tst_Login::savedCredentialsArePosted_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("postData");
    QTest::newRow("q and m") << "q"
                             << "m" << QByteArray("UserLogin=q&UserPassword=m");
    QTest::newRow("both empty") << ""
                                << "" << QByteArray("UserLogin=&UserPassword=");
    QTest::newRow("space and symbols")
        << "john doe"
        << "a&b+c%d" << QByteArray("UserLogin=john+doe&UserPassword=a%26b%2Bc%25d");
}

// Written as the "Save Password" dialog writes the file: the layout, scrambled whole.
void tst_Login::savedCredentialsArePosted()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, postData);
    // scramble gets a handler that does nothing; it returns no value for text outside the code
    // page, which these rows avoid.
    const std::optional<QString> scrambled =
        scramble(credentialsPlaintext(user, password), kCredentialKey, [] {});
    QVERIFY(scrambled);
    // The file goes through files::writeText rather than writeBytes, so the conversion to file
    // bytes is the file helper's.
    QVERIFY(files::writeText(*scrambled, path_).ok());

    // The startup step finds the file and posts its fields, escaped as in tst_FormPost.
    startupLoginStep(context());
    QCOMPARE(pane_->posts.size(), 1);
    QCOMPARE(pane_->posts.at(0).body, postData);
}

void tst_Login::withoutTheDialogTheScramblerUnscrambles()
{
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("u,p,"))));
    LoginContext ctx = context();
    // Without the dialog's routine the login still unscrambles the file; keys_ stays empty, since
    // only context()'s lambda records keys.
    ctx.unscramble = nullptr;
    loadPasswordInit(ctx);
    QCOMPARE(pane_->posts.size(), 1);
    QCOMPARE(pane_->posts.at(0).body, QByteArray("UserLogin=u&UserPassword=p"));
}

QTEST_GUILESS_MAIN(tst_Login)
#include "tst_login.moc"
