// The desktop session's two requests to the running program: end (a signal) as File > Exit
// does but without its question, and come forward (a second start); and the run's end when
// the last window closes.
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"
#include "shell/desktopsession.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"

#include <QSignalSpy>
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
        Q_EMIT changed();
    }

    int cancels = 0;

private:
    void settle()
    {
        if (state_ != State::Running)
            return;
        state_ = State::Cancelled;
        Q_EMIT changed();
    }

    Settles settles_;
    State state_ = State::Running;
};

// A window of another program, which the test makes active.
struct OtherWindow {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    OtherWindow()
    {
        gtk_window_set_title(GTK_WINDOW(window), "other");
        gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
        gtk_widget_show_all(window);
    }
    ~OtherWindow() { gtk_widget_destroy(window); }
};

// Whatever holds the keyboard on the X server, as GTK knows it.
GtkWindow* activeWindow()
{
    GtkWindow* active = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l; l = l->next)
        if (gtk_window_is_active(GTK_WINDOW(l->data)))
            active = GTK_WINDOW(l->data);
    g_list_free(toplevels);
    return active;
}

// A dialog run as the engine's prompts run theirs, from a handler of the main loop: its own
// loop runs inside it. Gives the dialog's answer.
int runDialog(GtkWidget* dialog)
{
    gtk_widget_show_all(dialog);
    return gtk_dialog_run(GTK_DIALOG(dialog));
}

}

Q_DECLARE_METATYPE(SettlingDownload::Settles)

class tst_DesktopSession : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;
    int asked_ = 0;

    frmWeb& shownWindow()
    {
        frmWeb& w = f_->start();
        w.downloads()->setCancelPrompt([this](GtkWindow*, int) {
            ++asked_;
            return false;
        });
        w.showCentred();
        [&] { QVERIFY(realinput::activate(GTK_WIDGET(w.window()))); }();
        return w;
    }

private Q_SLOTS:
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
        w.mnuSetHomepage_Click();
        setHomepageForm* homepage = f_->dialogs->homepageFormIfCreated();
        QVERIFY(homepage && homepage->isVisible());

        DesktopSession session(w, *f_->dialogs, 1s);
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
        QVERIFY(session.hasEnded());
        QVERIFY(!w.isVisible());
        QVERIFY(!w.downloads()->isVisible());
        QVERIFY(!savePassword->isVisible());
        QVERIFY(!homepage->isVisible());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
        QCOMPARE(asked_, 0);
        // Asked again while ending: nothing more happens.
        session.end();
        QTest::qWait(50);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(running->cancels, settles == SettlingDownload::Settles::Never ? 2 : 1);
    }

    // A signal that comes while a dialog runs an event loop of its own (a prompt of the page,
    // the print dialog, the downloads' question) or while a menu is open: the dialog is
    // cancelled as Esc would, and the windows close only once its loop has returned. Closing
    // them under it would take the dialog's window away inside that loop.
    void endWaitsForADialogsOwnEventLoop_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("a message box (a question)") << "message box";
        QTest::newRow("a dialog (the print dialog, a password prompt)") << "dialog";
        QTest::newRow("a menu") << "menu";
        QTest::newRow("a message box over a dialog") << "message box over a dialog";
        QTest::newRow("the question about running downloads") << "downloads question";
    }
    void endWaitsForADialogsOwnEventLoop()
    {
        QFETCH(QString, dialog);
        frmWeb& w = shownWindow();
        DesktopSession session(w, *f_->dialogs, 1s);
        QSignalSpy ended(&session, &DesktopSession::ended);
        QStringList returned;
        const auto returnedWhile = [&](const QString& what, int answer) {
            returned << QStringLiteral("%1 %2, %3")
                            .arg(what)
                            .arg(answer)
                            .arg(f_->web->released() || ended.count() ? "ended" : "running");
        };
        const auto newMessageBox = [&](GtkWindow* over) {
            return gtk_message_dialog_new(over, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                          GTK_BUTTONS_YES_NO, "Go on?");
        };
        // Each runs from a handler of the main loop, as the program's dialogs do.
        QTimer::singleShot(0, this, [&] {
            if (dialog == "message box") {
                QTimer::singleShot(0, &session, &DesktopSession::end);
                GtkWidget* box = newMessageBox(w.window());
                returnedWhile("message box", runDialog(box));
                gtk_widget_destroy(box);
            } else if (dialog == "dialog" || dialog == "message box over a dialog") {
                GtkWidget* outer = gtk_dialog_new_with_buttons(
                    "Print", w.window(), GTK_DIALOG_MODAL, "_Cancel", GTK_RESPONSE_CANCEL, "_Print",
                    GTK_RESPONSE_OK, nullptr);
                QTimer::singleShot(0, &session, [&, outer] {
                    if (dialog == "dialog") {
                        session.end();
                    } else {
                        QTimer::singleShot(0, &session, &DesktopSession::end);
                        GtkWidget* box = newMessageBox(GTK_WINDOW(outer));
                        returnedWhile("message box", runDialog(box));
                        gtk_widget_destroy(box);
                    }
                });
                returnedWhile("dialog", runDialog(outer));
                gtk_widget_destroy(outer);
            } else if (dialog == "downloads question") {
                auto* running = new SettlingDownload(SettlingDownload::Settles::AtOnce);
                w.downloads()->addDownload(running);
                // The window's own question, as File > Exit asks it.
                w.downloads()->setCancelPrompt([&](GtkWindow* parent, int) {
                    QTimer::singleShot(0, &session, &DesktopSession::end);
                    GtkWidget* box = newMessageBox(parent);
                    const int answer = runDialog(box);
                    gtk_widget_destroy(box);
                    returnedWhile("downloads question", answer);
                    return answer == GTK_RESPONSE_YES;
                });
                f_->choose("mnuExit");
                QCOMPARE(running->cancels, 0);
            } else {
                GtkWidget* menu = gtk_menu_new();
                GtkWidget* entry = gtk_menu_item_new_with_label("Entry");
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
                gtk_widget_show_all(menu);
                gtk_menu_attach_to_widget(GTK_MENU(menu), f_->web2->widget(), nullptr);
                gtk_menu_popup_at_widget(GTK_MENU(menu), f_->web2->widget(), GDK_GRAVITY_NORTH_WEST,
                                         GDK_GRAVITY_NORTH_WEST, nullptr);
                QTRY_VERIFY(gtk_widget_get_mapped(menu));
                bool cancelled = false;
                g_signal_connect_swapped(menu, "deactivate",
                                         G_CALLBACK(+[](bool* c) { *c = true; }), &cancelled);
                session.end();
                returnedWhile("menu", cancelled ? GTK_RESPONSE_DELETE_EVENT : 0);
            }
        });
        QTRY_VERIFY(!returned.isEmpty() && returned.size() >= (dialog.contains("over") ? 2 : 1));
        const QString cancelled = QString::number(GTK_RESPONSE_DELETE_EVENT);
        const QStringList expected = dialog == "message box over a dialog"
                                         ? QStringList{"message box " + cancelled + ", running",
                                                       "dialog " + cancelled + ", running"}
                                         : QStringList{dialog + " " + cancelled + ", running"};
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
        DesktopSession session(w, *f_->dialogs, 1s);
        QSignalSpy ended(&session, &DesktopSession::ended);
        QVERIFY(!session.hasEnded());
        session.end();
        QVERIFY(session.hasEnded());
        QCOMPARE(ended.count(), 1);
        QVERIFY(!w.isVisible());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
    }

    // Outside a session's end, the run ends when its last window closes: Exit with the "Set
    // Homepage" dialog open leaves the program running until that dialog closes too.
    void theRunEndsWithItsLastWindow_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::newRow("Exit") << ""
                              << "Exit";
        QTest::newRow("the close box") << ""
                                       << "close box";
        QTest::newRow("Exit, Set Homepage open") << "Set Homepage"
                                                 << "Exit";
        QTest::newRow("Exit, Save Password open: closed with it") << "Save Password"
                                                                  << "Exit";
        QTest::newRow("the close box, Save Password open") << "Save Password"
                                                           << "close box";
    }
    void theRunEndsWithItsLastWindow()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        frmWeb& w = shownWindow();
        DesktopSession session(w, *f_->dialogs, 1s);
        QSignalSpy ended(&session, &DesktopSession::ended);
        if (open == "Set Homepage")
            w.mnuSetHomepage_Click();
        else if (open == "Save Password")
            w.mnuTalvernPassword_Click();
        // Dialogs made and closed before do not keep the run.
        f_->dialogs->homepageForm();
        if (close == "Exit")
            f_->choose("mnuExit");
        else
            realinput::closeBox(GTK_WIDGET(w.window()));
        QVERIFY(!w.isVisible());
        const bool stays = open == "Set Homepage" || (open == "Save Password" && close != "Exit");
        QCOMPARE(ended.count(), stays ? 0 : 1);
        if (stays) {
            f_->dialogs->unloadAll();
            QCOMPARE(ended.count(), 1);
        }
        QVERIFY(!session.isEnding());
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
        OtherWindow other;
        QVERIFY(realinput::activate(other.window));
        GtkWidget* modal = nullptr;
        GtkWindow* expected = w.window();
        if (state == "minimised") {
            gtk_window_iconify(w.window());
        } else if (state == "modal") {
            modal = gtk_message_dialog_new(w.window(), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                           GTK_BUTTONS_YES_NO, "Go on?");
            gtk_widget_show(modal);
            QVERIFY(realinput::activate(other.window));
            expected = GTK_WINDOW(modal);
        } else if (state == "closed") {
            w.mnuTalvernPassword_Click();
            expected = f_->dialogs->form1IfCreated()->window();
            QVERIFY(w.close());
            QVERIFY(realinput::activate(other.window));
        }
        QCOMPARE(activeWindow(), GTK_WINDOW(other.window));
        DesktopSession session(w, *f_->dialogs);
        session.bringForward();
        QTRY_COMPARE(activeWindow(), expected);
        QCOMPARE(w.isVisible(), state != "closed");
        if (w.isVisible()) {
            QVERIFY(!(gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(w.window())))
                      & GDK_WINDOW_STATE_ICONIFIED));
        }
        if (modal)
            gtk_widget_destroy(modal);
    }

    // Waiting for a download to let go, the ending program does not come forward again.
    void nothingComesForwardWhileEnding()
    {
        frmWeb& w = shownWindow();
        w.downloads()->addDownload(new SettlingDownload(SettlingDownload::Settles::Never));
        w.downloads()->close();
        OtherWindow other;
        QVERIFY(realinput::activate(other.window));
        DesktopSession session(w, *f_->dialogs, 60s);
        session.end();
        QVERIFY(w.isVisible());
        session.bringForward();
        QTest::qWait(100);
        realinput::settle();
        QCOMPARE(activeWindow(), GTK_WINDOW(other.window));
    }
};

CORV_GTK_TEST_MAIN(tst_DesktopSession)
#include "tst_desktopsession.moc"
