// The real save and print dialogs, answered by the test as a user would: the save dialog's
// folder, name and question before it replaces a file, and the print dialog's answer
// printed by the print job on the real engine, also when the view goes while it is open.
#include "support/gtktest.h"
#include "support/recordingserver.h"
#include "viewhost.h"
#include "webkit/printdialog.h"
#include "webkit/prompts.h"
#include "webkit/savedialog.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

namespace {

constexpr int kWait = 60000;

// Acts on the dialogs that open, one step each, in order: a step waits until a top-level
// window it matches shows, then acts on it. Dialogs run event loops of their own; the
// steps run inside them.
class DialogDriver : public QObject {
public:
    using Match = std::function<bool(GtkWidget*)>;
    using Act = std::function<void(GtkWidget*)>;

    DialogDriver()
    {
        connect(&timer_, &QTimer::timeout, this, &DialogDriver::poll);
        timer_.start(50);
    }
    void then(Match match, Act act) { steps_.append({std::move(match), std::move(act)}); }
    bool finished() const { return steps_.isEmpty(); }

private:
    void poll()
    {
        if (steps_.isEmpty())
            return;
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it; it = it->next) {
            GtkWidget* window = GTK_WIDGET(it->data);
            if (!gtk_widget_get_mapped(window) || !steps_.first().match(window))
                continue;
            const Act act = steps_.takeFirst().act;
            act(window);
            break;
        }
        g_list_free(windows);
    }

    struct Step {
        Match match;
        Act act;
    };
    QList<Step> steps_;
    QTimer timer_;
};

// A file chooser that has shown its folder: before that, it takes no answer.
bool isFileChooser(GtkWidget* w)
{
    if (!GTK_IS_FILE_CHOOSER_DIALOG(w))
        return false;
    gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(w));
    g_free(folder);
    return folder;
}
bool isMessageDialog(GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); }
bool isPrintDialog(GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); }

QString messageText(GtkWidget* dialog)
{
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    const QString message = QString::fromUtf8(text);
    g_free(text);
    return message;
}

// The prompts the program shows, as far as this test needs them.
class DialogPrompts : public EnginePrompts {
public:
    QString askSavePath(GtkWindow* parent, const QString& suggestedPath) override
    {
        return savedialog::ask(parent, suggestedPath);
    }
    bool askCredentials(GtkWindow*, const QUrl&, const QString&, const QString&, QString*,
                        QString*) override
    {
        return false;
    }
    bool askCertificateException(GtkWindow*, const QUrl&, const QString&) override { return false; }
    bool askPrint(GtkWindow* parent, WebKitPrintOperation* operation) override
    {
        // What the dialog shows first: the file printer, writing to the test's file.
        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gchar* uri = g_filename_to_uri(QFile::encodeName(pdfPath).constData(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        webkit_print_operation_set_print_settings(operation, settings);
        g_object_unref(settings);
        return printdialog::ask(parent, operation);
    }

    QString pdfPath;
};

}

class tst_WebKitDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void saveDialogOpensWhereSuggestedAndAsksBeforeReplacing_data();
    void saveDialogOpensWhereSuggestedAndAsksBeforeReplacing();
    void printDialogAnswerIsPrintedByTheJob_data();
    void printDialogAnswerIsPrintedByTheJob();

private:
    QTemporaryDir profileDir;
    QTemporaryDir filesDir;
    WebKitWebContext* context = nullptr;
    DownloadRouter* router = nullptr;
    RecordingServer server;
    DialogPrompts prompts;
    GtkWidget* window = nullptr;
    ViewHost* host = nullptr;
};

void tst_WebKitDialogs::initTestCase()
{
    QVERIFY(profileDir.isValid() && filesDir.isValid());
    const QByteArray data = QFile::encodeName(profileDir.filePath("data"));
    const QByteArray cache = QFile::encodeName(profileDir.filePath("cache"));
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data.constData(),
                                        "base-cache-directory", cache.constData(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    router = new DownloadRouter(context, this);
    QVERIFY(server.listen());
    server.setPage("/print", "<html><body><h1>Printed from the dialog</h1></body></html>");
}

void tst_WebKitDialogs::cleanupTestCase()
{
    delete router;
    g_clear_object(&context);
}

void tst_WebKitDialogs::init()
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    host = new ViewHost(context, &prompts, router);
    gtk_container_add(GTK_CONTAINER(window), host->widget());
    gtk_widget_show(window);
    QTRY_VERIFY(gtk_widget_get_mapped(GTK_WIDGET(host->view())));
}

void tst_WebKitDialogs::cleanup()
{
    delete host;
    host = nullptr;
    gtk_widget_destroy(window);
}

void tst_WebKitDialogs::saveDialogOpensWhereSuggestedAndAsksBeforeReplacing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("replace");
    QTest::newRow("existing file, user keeps it") << true << false;
    QTest::newRow("existing file, user replaces it") << true << true;
    QTest::newRow("new file: nothing to ask") << false << false;
}

// The dialog opens in the suggested folder with the suggested name; saving over an existing
// file asks first, and No keeps the dialog open.
void tst_WebKitDialogs::saveDialogOpensWhereSuggestedAndAsksBeforeReplacing()
{
    QFETCH(bool, exists);
    QFETCH(bool, replace);
    QTemporaryDir folder;
    const QString path = folder.filePath("report (1).pdf");
    if (exists) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    DialogDriver driver;
    QString openedIn;
    QString name;
    QString question;
    driver.then(isFileChooser, [&](GtkWidget* dialog) {
        gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        openedIn = QFile::decodeName(current);
        g_free(current);
        gchar* typed = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
        name = QString::fromUtf8(typed);
        g_free(typed);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    });
    if (exists) {
        driver.then(isMessageDialog, [&](GtkWidget* dialog) {
            question = messageText(dialog);
            gtk_dialog_response(GTK_DIALOG(dialog),
                                replace ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
        });
        if (!replace)
            driver.then(isFileChooser, [](GtkWidget* dialog) {
                gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            });
    }

    const QString chosen = savedialog::ask(GTK_WINDOW(window), path);
    QVERIFY(driver.finished());
    QCOMPARE(openedIn, folder.path());
    QCOMPARE(name, QStringLiteral("report (1).pdf"));
    QCOMPARE(chosen, !exists || replace ? path : QString());
    if (exists)
        QVERIFY2(question.contains("report (1).pdf"), qPrintable(question));
    QCOMPARE(QFileInfo::exists(path), exists);
}

void tst_WebKitDialogs::printDialogAnswerIsPrintedByTheJob_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("printed");
    QTest::newRow("Print") << "Print" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
    // WebKitGTK's own dialog call would print through the view that went, and crash.
    QTest::newRow("Print after the view went") << "view gone" << false;
}

// GTK's print dialog asks; the job prints what it answered, to a PDF file here.
void tst_WebKitDialogs::printDialogAnswerIsPrintedByTheJob()
{
    QFETCH(QString, answer);
    QFETCH(bool, printed);
    QSignalSpy loaded(host, &BrowserPane::documentLoaded);
    host->load(server.url("/print"));
    QVERIFY(loaded.wait(kWait));
    prompts.pdfPath = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    QSignalSpy finished(host->printJob, &PrintJob::finished);
    DialogDriver driver;
    GtkWindow* parent = nullptr;
    driver.then(
        [](GtkWidget* w) {
            // Once the file printer the settings name is listed and chosen.
            if (!isPrintDialog(w))
                return false;
            GtkPrinter* printer =
                gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(w));
            return printer && QByteArray(gtk_printer_get_name(printer)) == "Print to File";
        },
        [&](GtkWidget* dialog) {
            parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
            if (answer == "view gone")
                host->release();
            gtk_dialog_response(GTK_DIALOG(dialog),
                                answer == "Cancel" ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
        });

    host->PrintWithPrompt();
    QVERIFY(driver.finished());
    QCOMPARE(parent, GTK_WINDOW(window));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    QCOMPARE(finished.first().at(0).toBool(), printed);
    if (!printed) {
        QVERIFY(!QFileInfo::exists(prompts.pdfPath));
        return;
    }
    QProcess text;
    text.start(QStandardPaths::findExecutable("pdftotext"), {prompts.pdfPath, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("Printed from the dialog"), qPrintable(words));
}

CORV_GTK_TEST_MAIN(tst_WebKitDialogs)
#include "tst_webkitdialogs.moc"
