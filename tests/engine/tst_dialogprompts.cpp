// The real prompt dialogs, driven the way a user would: a timer finds the modal dialog
// each prompt shows and answers it.
#include "engine/dialogprompts.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Answers modal dialogs in turn: each step waits until the active modal widget is the
// one it expects, then acts on it. Actions that close a dialog are queued, so that a
// dialog opened from inside another (the overwrite question) gets its own turn.
class ModalDriver : public QObject {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    // The driver checks for a dialog every 20 ms while the prompt under test runs its own modal
    // loop.
    ModalDriver()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &ModalDriver::poll);
        timer_.start();
    }
    // Steps run strictly in the order they were added, each at most once.
    void then(Match match, Act act) { steps_.append({std::move(match), std::move(act)}); }
    // True only when every added step has matched and acted; tests use it to prove each expected
    // dialog appeared.
    bool finished() const { return next_ == steps_.size(); }

    template <class T>
    static Match is()
    {
        // Matches any widget of type T or a subclass of it.
        return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A modal widget that does not match the next step is left alone and looked at again on
        // the next tick.
        if (next_ < steps_.size() && modal && steps_[next_].first(modal))
            steps_[next_++].second(modal);
    }

    QTimer timer_;
    QList<QPair<Match, Act>> steps_;
    qsizetype next_ = 0;
};

void queue(QObject* target, const char* method)
{
    // The call runs later from the event loop, after the current step returns, so a dialog it
    // opens in turn is found by the next poll. The method must be one Qt can invoke by name, such
    // as a slot.
    QMetaObject::invokeMethod(target, method, Qt::QueuedConnection);
}

}

class tst_DialogPrompts : public QObject {
    Q_OBJECT
    DialogPrompts prompts_;

private slots:
    // Enter on the certificate question means No: going on is the user's explicit choice.
    void certificateQuestionDefaultsToNo_data()
    {
        QTest::addColumn<bool>("clickYes");
        QTest::newRow("Enter") << false;
        QTest::newRow("Yes clicked") << true;
    }
    void certificateQuestionDefaultsToNo()
    {
        QFETCH(bool, clickYes);
        ModalDriver driver;
        QString text;
        bool defaultIsNo = false;
        // The message box is examined before it is answered, while it is still open.
        driver.then(ModalDriver::is<QMessageBox>(), [&](QWidget* w) {
            auto* box = static_cast<QMessageBox*>(w);
            text = box->text();
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            // Yes is clicked through the queue; Enter is pressed directly so the box's default
            // button decides.
            if (clickYes)
                queue(box->button(QMessageBox::Yes), "click");
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        // Blocks in the box's modal loop until the driver answers it.
        const bool goOn = prompts_.askCertificateException(
            nullptr, QUrl("https://site.example/page"), QStringLiteral("self-signed"));
        QVERIFY(driver.finished());
        QVERIFY(defaultIsNo);
        // Enter must give false, since the default button is No.
        QCOMPARE(goOn, clickYes);
        QVERIFY2(text.contains("site.example") && text.contains("self-signed"), qPrintable(text));
    }

    // Saving a download over an existing file asks first; No keeps the file dialog open.
    void savingOverAFileAsksFirst_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("replace");
        QTest::newRow("existing file, user keeps it") << true << false;
        QTest::newRow("existing file, user replaces it") << true << true;
        QTest::newRow("new file: nothing to ask") << false << false;
    }
    void savingOverAFileAsksFirst()
    {
        QFETCH(bool, exists);
        QFETCH(bool, replace);
        QTemporaryDir dir;
        const QString path = dir.filePath("file.bin");
        if (exists) {
            QFile old(path);
            // The file exists with three bytes, so saving over it has something to overwrite.
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        ModalDriver driver;
        bool confirms = false;
        QString question;
        driver.then(ModalDriver::is<QFileDialog>(), [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            // The overwrite question depends on the file dialog's own confirmation, so that option
            // must be on.
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            queue(dialog, "accept");
        });
        if (exists) {
            driver.then(ModalDriver::is<QMessageBox>(), [&](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                question = box->text();
                queue(box->button(replace ? QMessageBox::Yes : QMessageBox::No), "click");
            });
            // After No the file dialog is open again and needs a third step, which cancels it.
            if (!replace)
                driver.then(ModalDriver::is<QFileDialog>(), [](QWidget* w) { queue(w, "reject"); });
        }

        const QString chosen = prompts_.askSavePath(nullptr, path);
        QVERIFY(driver.finished());
        QVERIFY(confirms);
        // The path comes back only for a new file or a replaced one; keeping the old file gives an
        // empty string.
        QCOMPARE(chosen, !exists || replace ? path : QString());
        if (exists)
            QVERIFY2(question.contains("file.bin"), qPrintable(question));
    }

    // The credentials prompt says whether a site or a proxy asks.
    void credentialsPromptNamesWhoAsks_data()
    {
        QTest::addColumn<QString>("proxyHost");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("site") << QString() << "Authentication Required"
                              << "site.example asks for a user name and password (Realm).";
        QTest::newRow("proxy")
            << "proxy.example:3128"
            << "Proxy Authentication Required"
            << "The proxy proxy.example:3128 asks for a user name and password (Realm) to open "
               "site.example.";
    }
    void credentialsPromptNamesWhoAsks()
    {
        QFETCH(QString, proxyHost);
        QFETCH(QString, title);
        QFETCH(QString, message);
        ModalDriver driver;
        QString shownTitle;
        QStringList labels;
        // The login dialog is recognised by its object name, and its fields by theirs.
        driver.then([](QWidget* w) { return w->objectName() == "loginDialog"; },
                    [&](QWidget* w) {
                        shownTitle = w->windowTitle();
                        for (QLabel* label : w->findChildren<QLabel*>())
                            labels << label->text();
                        w->findChild<QLineEdit*>("userEdit")->setText("user");
                        w->findChild<QLineEdit*>("passwordEdit")->setText("secret");
                        queue(w, "accept");
                    });
        QString user;
        QString password;
        // Accepting the dialog makes the prompt return true and fill both out parameters.
        QVERIFY(prompts_.askCredentials(nullptr, QUrl("http://site.example/"), "Realm", proxyHost,
                                        &user, &password));
        QVERIFY(driver.finished());
        QCOMPARE(shownTitle, title);
        QVERIFY2(labels.contains(message), qPrintable(labels.join(" / ")));
        QCOMPARE(user, QStringLiteral("user"));
        QCOMPARE(password, QStringLiteral("secret"));
    }

    // A prompt's parent may go while the prompt waits for its answer: the prompt goes with
    // it and counts as cancelled.
    void aPromptWhoseParentGoesIsCancelled_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("print dialog") << "print dialog";
        QTest::newRow("password prompt") << "password prompt";
        QTest::newRow("certificate question") << "certificate question";
    }
    void aPromptWhoseParentGoesIsCancelled()
    {
        QFETCH(QString, prompt);
        // The parent is owned here; the driver deletes it while the prompt waits.
        auto* parent = new QWidget;
        parent->show();
        ModalDriver driver;
        // The step runs only once the modal widget is a direct child of the parent, and deleting
        // the parent deletes that dialog too.
        driver.then([parent](QWidget* w) { return w->parentWidget() == parent; },
                    [parent](QWidget*) { delete parent; });
        // Starts true so that only a prompt reporting cancellation passes the check below.
        bool answered = true;
        if (prompt == "print dialog") {
            // No printer returned counts as cancelled.
            answered = prompts_.askPrinter(parent) != nullptr;
        } else if (prompt == "password prompt") {
            QString user;
            QString password;
            answered = prompts_.askCredentials(parent, QUrl("http://site.example/"), "Realm",
                                               QString(), &user, &password);
        } else {
            answered = prompts_.askCertificateException(parent, QUrl("https://site.example/"),
                                                        QStringLiteral("self-signed"));
        }
        QVERIFY(driver.finished());
        QVERIFY(!answered);
    }
};

QTEST_MAIN(tst_DialogPrompts)
#include "tst_dialogprompts.moc"
