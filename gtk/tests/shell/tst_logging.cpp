// The developer's log: every failure the program skips without a word leaves a line in
// its library's category, and no credential or form value ever reaches a line.
#include "account/credentials.h"
#include "account/scrambler.h"
#include "browsing/commands.h"
#include "controls/addressboxwidget.h"
#include "dialogs/form1.h"
#include "files/textfiles.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "tools/sitequeries.h"

#include <QLoggingCategory>

namespace {

// Holds one captured log message: its category name and its text.
struct Line {
    QString category;
    QString text;
};
// Filled by captureMessage while that handler is installed, and cleared at each init.
QList<Line> g_lines;

// Records every message whatever its type, so debug lines count as well as warnings.
void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    g_lines.append({QString::fromLatin1(context.category), text});
}

// Distinctive enough that no other text holds them; "&" and "+" change when form-encoded.
const QString kUser = QStringLiteral("Qx7logUser&Vv");
const QString kPassword = QStringLiteral("Zk9+logSecret Pw");

}

class tst_Logging : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;
    QtMessageHandler previous_ = nullptr;

    // Returns the texts of captured lines in one category, in the order they were logged.
    QStringList linesOf(const QString& category) const
    {
        QStringList out;
        for (const Line& line : std::as_const(g_lines))
            if (line.category == category)
                out << line.text;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Turns on every corvalent.* category so that lines below warning level reach the handler.
        // The previous handler is kept so cleanupTestCase can put it back.
        QLoggingCategory::setFilterRules(QStringLiteral("corvalent.*=true"));
        previous_ = qInstallMessageHandler(captureMessage);
    }
    void cleanupTestCase()
    {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    void init()
    {
        // Cleared before the fixture is made, so this test's start-up lines are kept and earlier
        // tests' lines are not.
        g_lines.clear();
        f_ = std::make_unique<MainWindowFixture>();
    }
    void cleanup() { f_.reset(); }

    void aStartWithNoStateFilesLogsEachSkip_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("fragment");
        // Each row names a category and a fragment that at least one of its lines must contain.
        QTest::newRow("setInit.txt read") << "corvalent.shell"
                                          << "skipped reading";
        QTest::newRow("setInit.txt path") << "corvalent.shell"
                                          << "setInit.txt";
        QTest::newRow("setHomepage.txt") << "corvalent.shell"
                                         << "setHomepage.txt";
        QTest::newRow("login step") << "corvalent.account"
                                    << "no credentials file";
        QTest::newRow("Home") << "corvalent.browsing"
                              << "Home: skipped";
    }
    void aStartWithNoStateFilesLogsEachSkip()
    {
        QFETCH(QString, category);
        QFETCH(QString, fragment);
        frmWeb& w = f_->start();
        // With no homepage file, the Home command reports failure and logs its skip.
        QVERIFY(!w.commands()->mnuDuzu_Click().ok());
        const QStringList lines = linesOf(category);
        // On failure, the category's lines are printed to show what was logged.
        QVERIFY2(lines.filter(fragment).size() >= 1, qPrintable(lines.join('\n')));
    }

    void aFailedStartWriteIsLogged()
    {
        // A folder in the file's place: the write fails and start-up goes on.
        QVERIFY(QDir(f_->dir.path()).mkdir("setInit.txt"));
        f_->start();
        // A failed write must leave exactly one line.
        QVERIFY(linesOf("corvalent.shell").filter("skipped writing").size() == 1);
    }

    void noCredentialOrFormValueIsLogged()
    {
        // Stores the credentials the way the program reads them, so the start-up login step finds
        // kUser and kPassword.
        const std::optional<QString> scrambled = account::scramble(
            account::credentialsPlaintext(kUser, kPassword), account::kCredentialKey, {});
        QVERIFY(scrambled);
        QVERIFY(files::writeText(*scrambled, f_->path("pd1.txt"), false).ok());
        // A service address no form can be posted to: the login post is refused and logged.
        f_->serviceHome = QStringLiteral("ftp://service.test");
        f_->start();
        QCOMPARE(f_->web2->posts.size(), 0);

        Form1& dialog = f_->dialogs->form1();
        dialog.showModeless();
        QCOMPARE(QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(dialog.userTxt))), kUser);
        // A different password is typed and saved, so the save path also handles a secret.
        gtk_entry_set_text(GTK_ENTRY(dialog.passTxt), (kPassword + "2").toUtf8().constData());
        dialog.save_Click();

        // The password also goes into the address box before the site query, so the dropped-query
        // line must not echo the box.
        f_->window->Urlbox->setText(kPassword);
        QVERIFY(!f_->window->siteQueries()->mnuSnipe_Click().ok());

        QVERIFY(!linesOf("corvalent.account").filter("refused the login post").isEmpty());
        QVERIFY(!linesOf("corvalent.tools").filter("site query dropped").isEmpty());
        // The plain fragments avoid "&", "+" and the space, so they match however those are
        // encoded; the percent-encoded password covers the form-encoded case.
        const QStringList secrets{"Qx7logUser", "logSecret",
                                  QString::fromLatin1(QUrl::toPercentEncoding(kPassword))};
        for (const Line& line : std::as_const(g_lines)) {
            for (const QString& secret : secrets)
                QVERIFY2(!line.text.contains(secret), qPrintable(line.text));
        }
    }
};

CORV_GTK_TEST_MAIN(tst_Logging)
#include "tst_logging.moc"
