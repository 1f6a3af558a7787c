// The real prompt dialogs, driven the way a user would: a timer finds the modal dialog
// each prompt shows and answers it.
#include "support/gtktest.h"
#include "support/modaldriver.h"
#include "support/viewinput.h"
#include "webkit/dialogprompts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Walks the tree depth first, each label's text before its children's; gtk_container_get_children
// hands over a new list, freed here without touching the widgets in it.
QStringList labelTexts(GtkWidget* root)
{
    QStringList texts;
    if (GTK_IS_LABEL(root))
        texts << QString::fromUtf8(gtk_label_get_text(GTK_LABEL(root)));
    if (GTK_IS_CONTAINER(root)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(root));
        for (GList* child = children; child; child = child->next)
            texts << labelTexts(GTK_WIDGET(child->data));
        g_list_free(children);
    }
    return texts;
}

// The text a screen reader reads as the widget's name: the label that names it.
QString accessibleLabel(GtkWidget* widget)
{
    // The relation set comes back referenced and is unreferenced below on every path.
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(widget));
    AtkRelation* labelledBy =
        atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    QString text;
    if (labelledBy) {
        // The targets belong to the relation; only the first target's name is used, and an empty
        // set leaves the text empty.
        GPtrArray* targets = atk_relation_get_target(labelledBy);
        if (targets->len > 0)
            text =
                QString::fromUtf8(atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, 0))));
    }
    g_object_unref(relations);
    return text;
}

}

// prompts_ is shared by all tests, while init gives each test function and data row a fresh, shown
// main window as the dialogs' parent, and cleanup destroys it.
class tst_DialogPrompts : public QObject {
    Q_OBJECT
    DialogPrompts prompts_;
    GtkWidget* mainWindow_ = nullptr;

private Q_SLOTS:
    void init()
    {
        mainWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_show(mainWindow_);
    }
    void cleanup() { gtk_widget_destroy(mainWindow_); }

    // Enter (and Esc) on the certificate question mean No: going on is the user's explicit
    // choice. The question is modal to the main window.
    void certificateQuestionDefaultsToNo_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("Enter") << "Enter" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("Yes clicked") << "Yes" << true;
    }
    void certificateQuestionDefaultsToNo()
    {
        QFETCH(QString, answer);
        QFETCH(bool, goesOn);
        // The handler copies what it sees into locals while the dialog is open, and the checks run
        // once the prompt has returned.
        ModalDriver driver;
        QString text;
        bool defaultIsNo = false;
        bool focusOnNo = false;
        GtkWindow* parent = nullptr;
        driver.then(ModalDriver::named("certificateDialog"), [&](GtkWindow* w) {
            GtkDialog* dialog = GTK_DIALOG(w);
            gchar* primary = nullptr;
            gchar* secondary = nullptr;
            // g_object_get hands back copies of both strings, freed right after.
            g_object_get(w, "text", &primary, "secondary-text", &secondary, nullptr);
            text = QString::fromUtf8(primary) + u' ' + QString::fromUtf8(secondary);
            g_free(primary);
            g_free(secondary);
            // With No as both the default and the focused button, Enter answers No.
            GtkWidget* no = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_NO);
            defaultIsNo = gtk_window_get_default_widget(w) == no;
            focusOnNo = gtk_window_get_focus(w) == no;
            parent = gtk_window_get_transient_for(w);
            // Yes is clicked directly; the other rows answer with a key, so the dialog's own key
            // handling decides.
            if (answer == "Yes")
                gtk_button_clicked(
                    GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_YES)));
            else
                viewinput::key(GTK_WIDGET(w), answer == "Enter" ? GDK_KEY_Return : GDK_KEY_Escape);
        });
        // Returns only once the dialog has been answered.
        const bool goOn = prompts_.askCertificateException(GTK_WINDOW(mainWindow_),
                                                           QUrl("https://site.example/page"),
                                                           QStringLiteral("self-signed"));
        QVERIFY(driver.finished());
        QVERIFY(defaultIsNo);
        QVERIFY(focusOnNo);
        QCOMPARE(parent, GTK_WINDOW(mainWindow_));
        QCOMPARE(goOn, goesOn);
        // Both the host and the reason must appear in the dialog's two texts.
        QVERIFY2(text.contains("site.example") && text.contains("self-signed"), qPrintable(text));
    }

    // The save dialog opens in the suggested folder with the suggested name; saving a
    // download over an existing file asks first, and No keeps the file dialog open.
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
        // A name with a space and parentheses, which must come through to the chooser unchanged.
        const QString path = dir.filePath("report (1).pdf");
        if (exists) {
            QFile old(path);
            // The file is created beforehand only in the rows where it exists; write returns 3 for
            // the three bytes of "old".
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        ModalDriver driver;
        bool confirms = false;
        QString openedIn;
        QString name;
        QString question;
        driver.then(ModalDriver::named("saveDialog"), [&](GtkWindow* w) {
            confirms = gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(w));
            gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
            openedIn = QFile::decodeName(folder);
            g_free(folder);
            gchar* typed = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(w));
            name = QString::fromUtf8(typed);
            g_free(typed);
            // Accepts the suggested name; with the file present, the question below comes next.
            gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_ACCEPT);
        });
        if (exists) {
            // The next modal is the overwrite question, whose label texts are kept to check that
            // the file name is shown.
            driver.then(ModalDriver::ofType(GTK_TYPE_MESSAGE_DIALOG), [&](GtkWindow* w) {
                question = labelTexts(GTK_WIDGET(w)).join(u' ');
                gtk_dialog_response(GTK_DIALOG(w),
                                    replace ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
            });
            // After No the save dialog is shown again, and this third step cancels it so that
            // askSavePath returns.
            if (!replace)
                driver.then(ModalDriver::named("saveDialog"), [](GtkWindow* w) {
                    gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
                });
        }

        const QString chosen = prompts_.askSavePath(GTK_WINDOW(mainWindow_), path);
        QVERIFY(driver.finished());
        QVERIFY(confirms);
        QCOMPARE(openedIn, dir.path());
        QCOMPARE(name, QStringLiteral("report (1).pdf"));
        // The path comes back when the file is new or replaced; keeping it yields an empty string.
        QCOMPARE(chosen, !exists || replace ? path : QString());
        if (exists)
            QVERIFY2(question.contains("report (1).pdf"), qPrintable(question));
        // askSavePath writes no file itself: the file exists afterwards only in the rows that
        // created it.
        QCOMPARE(QFileInfo::exists(path), exists);
    }

    // The credentials prompt says whether a site or a proxy asks, its fields are named by
    // their labels, and the password is not shown.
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
        QTest::newRow("markup in the realm stays text")
            << QString() << "Authentication Required"
            << "site.example asks for a user name and password (<b>Realm</b>).";
    }
    void credentialsPromptNamesWhoAsks()
    {
        QFETCH(QString, proxyHost);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // The realm with markup is used only in the row whose message has <b>; that message must
        // appear as literal label text.
        const QString realm =
            message.contains("<b>") ? QStringLiteral("<b>Realm</b>") : QStringLiteral("Realm");
        ModalDriver driver;
        QString shownTitle;
        QStringList labels;
        QString userLabel;
        QString passwordLabel;
        bool passwordHidden = false;
        driver.then(ModalDriver::named("loginDialog"), [&](GtkWindow* w) {
            shownTitle = QString::fromUtf8(gtk_window_get_title(w));
            labels = labelTexts(GTK_WIDGET(w));
            GtkWidget* userEdit = ModalDriver::find(GTK_WIDGET(w), "userEdit");
            GtkWidget* passwordEdit = ModalDriver::find(GTK_WIDGET(w), "passwordEdit");
            // The name of the first label linked to each field as labelled-by.
            userLabel = accessibleLabel(userEdit);
            passwordLabel = accessibleLabel(passwordEdit);
            passwordHidden = !gtk_entry_get_visibility(GTK_ENTRY(passwordEdit));
            // The credentials are typed before Enter, so OK hands both back through the
            // out-parameters.
            gtk_entry_set_text(GTK_ENTRY(userEdit), "user");
            gtk_entry_set_text(GTK_ENTRY(passwordEdit), "secret");
            // Enter in the password field is the OK button.
            viewinput::key(GTK_WIDGET(w), GDK_KEY_Return);
        });
        QString user;
        QString password;
        // True means the prompt was confirmed and user and password were filled in.
        QVERIFY(prompts_.askCredentials(GTK_WINDOW(mainWindow_), QUrl("http://site.example/"),
                                        realm, proxyHost, &user, &password));
        QVERIFY(driver.finished());
        QCOMPARE(shownTitle, title);
        // The message must match one label's whole text, not just part of it.
        QVERIFY2(labels.contains(message), qPrintable(labels.join(" / ")));
        QCOMPARE(userLabel, QStringLiteral("User name:"));
        QCOMPARE(passwordLabel, QStringLiteral("Password:"));
        QVERIFY(passwordHidden);
        QCOMPARE(user, QStringLiteral("user"));
        QCOMPARE(password, QStringLiteral("secret"));
    }
};

CORV_GTK_TEST_MAIN(tst_DialogPrompts)
#include "tst_dialogprompts.moc"
