// The desktop session's two requests to the running program: end (a signal) as File > Exit
// does but without its question, and come forward (a second start).
#include "account/form1.h"
#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"
#include "shell/desktopsession.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// A running download whose cancellation the engine confirms at once, later, or never.
class SettlingDownload : public DownloadItem {
    Q_OBJECT
public:
    enum class Settles { AtOnce, Later, Never };
    explicit SettlingDownload(Settles settles) : settles_(settles) {}

    QString filePath() const override { return QStringLiteral("/tmp/file.bin"); }
    State state() const override { return state_; }
    qint64 receivedBytes() const override { return 10; }
    qint64 totalBytes() const override { return 100; }
    QString failureReason() const override { return {}; }
    void cancel() override
    {
        ++cancels;
        if (settles_ == Settles::AtOnce)
            settle();
        else if (settles_ == Settles::Later)
            QTimer::singleShot(200, this, &SettlingDownload::settle);
    }
    void retry() override {}
    void finishNow()
    {
        state_ = State::Finished;
        emit changed();
    }

    int cancels = 0;

private:
    void settle()
    {
        if (state_ != State::Running)
            return;
        state_ = State::Cancelled;
        emit changed();
    }

    Settles settles_;
    State state_ = State::Running;
};

}

Q_DECLARE_METATYPE(SettlingDownload::Settles)

class tst_DesktopSession : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;
    int asked_ = 0;

    frmWeb& shownWindow()
    {
        frmWeb& w = f_->start();
        w.downloads()->setCancelPrompt([this](QWidget*, int) {
            ++asked_;
            return false;
        });
        w.showCentred();
        return w;
    }

private slots:
    void init()
    {
        f_ = std::make_unique<MainWindowFixture>();
        asked_ = 0;
    }
    void cleanup() { f_.reset(); }

    // The windows close, and ended() follows, only once the engine has let go of every
    // cancelled download (so its partial file is gone), or after the limit.
    void endCancelsDownloadsWithoutAskingThenCloses_data()
    {
        QTest::addColumn<SettlingDownload::Settles>("settles");
        QTest::newRow("cancelled at once") << SettlingDownload::Settles::AtOnce;
        QTest::newRow("cancelled a moment later") << SettlingDownload::Settles::Later;
        QTest::newRow("never confirmed: the limit ends the wait")
            << SettlingDownload::Settles::Never;
    }
    void endCancelsDownloadsWithoutAskingThenCloses()
    {
        QFETCH(SettlingDownload::Settles, settles);
        frmWeb& w = shownWindow();
        auto* running = new SettlingDownload(settles);
        auto* done = new SettlingDownload(SettlingDownload::Settles::AtOnce);
        w.downloads()->addDownload(done);
        done->finishNow();
        w.downloads()->addDownload(running);
        w.mnuTalvernPassword_Click();
        Form1* savePassword = f_->dialogs->form1IfCreated();
        QVERIFY(savePassword && savePassword->isVisible());

        DesktopSession session(w, 1s);
        QSignalSpy ended(&session, &DesktopSession::ended);
        session.end();
        QVERIFY(session.isEnding());
        QCOMPARE(running->cancels, 1);
        if (settles != SettlingDownload::Settles::AtOnce) {
            QCOMPARE(ended.count(), 0);
            QVERIFY(w.isVisible());
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
        QCOMPARE(running->state() == DownloadItem::State::Cancelled,
                 settles != SettlingDownload::Settles::Never);
        QCOMPARE(done->state(), DownloadItem::State::Finished);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.downloads()->isVisible());
        QVERIFY(!savePassword->isVisible());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
        QCOMPARE(asked_, 0);
        // Asked again while ending: nothing more happens.
        session.end();
        QTest::qWait(50);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(running->cancels, settles == SettlingDownload::Settles::Never ? 2 : 1);
    }

    // A signal that comes while a dialog runs an event loop of its own (a page's alert, the
    // print dialog, a prompt, a menu): the dialog is cancelled, and the windows close only once
    // its loop has returned. Closing them under it would delete a dialog of the pane (its
    // parent) inside that loop.
    void endWaitsForADialogsOwnEventLoop_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("a message box (a page's alert or confirm, a question)") << "message box";
        QTest::newRow("a dialog (the print dialog, a password prompt)") << "dialog";
        QTest::newRow("a menu") << "menu";
        QTest::newRow("a message box over a dialog") << "message box over a dialog";
    }
    void endWaitsForADialogsOwnEventLoop()
    {
        QFETCH(QString, dialog);
        frmWeb& w = shownWindow();
        QWidget* pane = f_->web->widget();
        DesktopSession session(w, 1s);
        QSignalSpy ended(&session, &DesktopSession::ended);
        QStringList returned;
        const auto returnedWhile = [&](const QString& what, int result) {
            returned << QStringLiteral("%1 %2, %3")
                            .arg(what)
                            .arg(result)
                            .arg(f_->web->released() || ended.count() ? "ended" : "running");
        };
        const auto runMessageBox = [&] {
            QTimer::singleShot(0, &session, &DesktopSession::end);
            QMessageBox box(QMessageBox::Question, "Question", "Go on?",
                            QMessageBox::Yes | QMessageBox::No, pane);
            returnedWhile("message box", box.exec());
        };
        if (dialog == "message box") {
            runMessageBox();
        } else if (dialog == "dialog" || dialog == "message box over a dialog") {
            QDialog outer(pane);
            QTimer::singleShot(0, &outer, [&] {
                if (dialog == "dialog")
                    session.end();
                else
                    runMessageBox();
            });
            returnedWhile("dialog", outer.exec());
        } else {
            QMenu menu(pane);
            menu.addAction("Entry");
            QTimer::singleShot(0, &session, &DesktopSession::end);
            returnedWhile("menu", menu.exec(pane->mapToGlobal(QPoint(5, 5))) != nullptr);
        }
        const QStringList expected =
            dialog == "message box over a dialog"
                ? QStringList{"message box 0, running", "dialog 0, running"}
                : QStringList{dialog + " 0, running"};
        QCOMPARE(returned, expected);
        QVERIFY(session.isEnding());
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
    }

    // Before the main window shows (the login's unscrambling lets events through during
    // start-up): it closes unshown, its panes stop, and the end is over for the caller to see.
    void endBeforeTheWindowShowsClosesItUnshown()
    {
        frmWeb& w = f_->start();
        DesktopSession session(w, 1s);
        QSignalSpy ended(&session, &DesktopSession::ended);
        QVERIFY(!session.hasEnded());
        session.end();
        QVERIFY(session.hasEnded());
        QCOMPARE(ended.count(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
    }

    void bringForwardShowsTheMainWindow_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("behind another window") << "behind";
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("with a modal dialog open") << "modal";
        QTest::newRow("closed, the Save Password dialog still open") << "closed";
    }
    void bringForwardShowsTheMainWindow()
    {
        QFETCH(QString, state);
        frmWeb& w = shownWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Stands for another program's window; a tool window never keeps the program running.
        QWidget other(nullptr, Qt::Tool);
        other.setObjectName(QStringLiteral("other"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QDialog modal(&w);
        QWidget* expected = &w;
        if (state == QLatin1String("minimised")) {
            w.showMinimized();
            QTRY_VERIFY(w.isMinimized());
        } else if (state == QLatin1String("modal")) {
            modal.setModal(true);
            modal.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            expected = &modal;
        } else if (state == QLatin1String("closed")) {
            w.mnuTalvernPassword_Click();
            expected = f_->dialogs->form1IfCreated();
            QVERIFY(w.close());
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        }
        DesktopSession session(w);
        session.bringForward();
        QTRY_COMPARE(QApplication::activeWindow(), expected);
        QVERIFY(!w.isMinimized());
        QCOMPARE(w.isVisible(), state != QLatin1String("closed"));
    }

    // Waiting for a download to let go, the ending program does not come forward again.
    void nothingComesForwardWhileEnding()
    {
        frmWeb& w = shownWindow();
        w.downloads()->addDownload(new SettlingDownload(SettlingDownload::Settles::Never));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        DesktopSession session(w, 60s);
        session.end();
        QVERIFY(w.isVisible());
        session.bringForward();
        QTest::qWait(50);
        QCOMPARE(QApplication::activeWindow(), &other);
    }
};

QTEST_MAIN(tst_DesktopSession)
#include "tst_desktopsession.moc"
