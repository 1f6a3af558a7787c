// The real print dialog, answered by the test as a user would, and its answer printed by the
// pane's print job on the real engine, also when the view goes while the dialog is open.
#include "support/gtktest.h"
#include "support/modaldriver.h"
#include "support/realinput.h"
#include "support/recordingserver.h"
#include "support/sessionbus.h"
#include "webkit/dialogprompts.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

namespace {

constexpr int kWait = 60000;

// The program's prompts, with the print dialog opening on GTK's file printer writing to the
// test's file, as a user would choose it; or on no printer named, as the dialog comes.
class FilePrintPrompts : public DialogPrompts {
public:
    QString pdfPath;
    bool namePrinter = true;

    bool askPrint(GtkWindow* parent, WebKitPrintOperation* operation) override
    {
        GtkPrintSettings* settings = gtk_print_settings_new();
        if (namePrinter)
            gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gchar* uri = g_filename_to_uri(QFile::encodeName(pdfPath).constData(), nullptr, nullptr);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        webkit_print_operation_set_print_settings(operation, settings);
        g_object_unref(settings);
        return DialogPrompts::askPrint(parent, operation);
    }
};

// Every label's text under root, shown or not.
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

// The print dialog, once a printer is listed and chosen: GTK finds its printers after the
// dialog shows.
bool printDialogOnAPrinter(GtkWindow* window)
{
    return GTK_IS_PRINT_UNIX_DIALOG(window)
           && gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(window));
}

QString selectedPrinter(GtkWindow* dialog)
{
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
    return QString::fromUtf8(gtk_printer_get_name(printer));
}
}

class tst_PrintDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void printDialogAnswerIsPrintedByTheJob_data();
    void printDialogAnswerIsPrintedByTheJob();

private:
    PrivateSessionBus bus;
    QTemporaryDir profileDir;
    QTemporaryDir filesDir;
    std::unique_ptr<WebContext> context;
    RecordingServer server;
    FilePrintPrompts prompts;
    GtkWidget* window = nullptr;
    WebKitPane* pane = nullptr;
};

void tst_PrintDialog::initTestCase()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("poppler-utils is not installed");
    bus.startForThisProcess();
    // A machine whose printing system runs no print server: no printer is the default.
    qputenv("CUPS_SERVER", QFile::encodeName(filesDir.filePath("no-print-server")));
    QVERIFY(profileDir.isValid() && filesDir.isValid());
    context = std::make_unique<WebContext>(profileDir.path());
    QVERIFY(server.listen());
    server.setPage("/print", "<html><body><h1>Printed from the dialog</h1></body></html>");
}

void tst_PrintDialog::cleanupTestCase() { context.reset(); }

void tst_PrintDialog::init()
{
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    pane = new WebKitPane(context.get(), &prompts);
    gtk_container_add(GTK_CONTAINER(window), pane->widget());
    gtk_widget_show(window);
    QTRY_VERIFY(gtk_widget_get_mapped(GTK_WIDGET(pane->view())));
}

void tst_PrintDialog::cleanup()
{
    delete pane;
    pane = nullptr;
    gtk_widget_destroy(window);
}

void tst_PrintDialog::printDialogAnswerIsPrintedByTheJob_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notPrinted");
    QTest::newRow("Print") << "Print" << QString();
    // The dialog comes up on a printer without the program naming one, and Enter prints.
    QTest::newRow("Enter on the dialog as it comes") << "Enter" << QString();
    QTest::newRow("Cancel") << "Cancel" << QString();
    // WebKitGTK's own dialog call would print through the view that went, and crash.
    QTest::newRow("Print after the view went") << "view gone" << "closed before printing began";
}

// GTK's print dialog asks, modal to the main window; the pane's job prints what it
// answered, to a PDF file here, or nothing.
void tst_PrintDialog::printDialogAnswerIsPrintedByTheJob()
{
    QFETCH(QString, answer);
    QFETCH(QString, notPrinted);
    QSignalSpy loaded(pane, &BrowserPane::documentLoaded);
    pane->load(server.url("/print"));
    QVERIFY(loaded.wait(kWait));
    prompts.pdfPath = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    prompts.namePrinter = answer != "Enter";
    QSignalSpy finished(pane, &BrowserPane::printFinished);
    ModalDriver driver;
    GtkWindow* parent = nullptr;
    QString name;
    QString printer;
    QStringList texts;
    GtkWindow* unanswered = nullptr;
    driver.then(printDialogOnAPrinter, [&](GtkWindow* dialog) {
        parent = gtk_window_get_transient_for(dialog);
        name = QString::fromUtf8(gtk_widget_get_name(GTK_WIDGET(dialog)));
        printer = selectedPrinter(dialog);
        texts = labelTexts(GTK_WIDGET(dialog));
        if (answer == "view gone")
            pane->release();
        if (answer != "Enter") {
            gtk_dialog_response(GTK_DIALOG(dialog),
                                answer == "Cancel" ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK);
            return;
        }
        realinput::activate(GTK_WIDGET(dialog));
        realinput::keyClick(GDK_KEY_Return);
        // A dialog that Enter does not answer is cancelled, and nothing prints.
        g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&unanswered));
        unanswered = dialog;
        QTimer::singleShot(kWait / 4, &driver, [&] {
            if (unanswered)
                gtk_dialog_response(GTK_DIALOG(unanswered), GTK_RESPONSE_CANCEL);
        });
    });

    pane->PrintWithPrompt();
    QVERIFY(driver.finished());
    QCOMPARE(parent, GTK_WINDOW(window));
    QCOMPARE(name, QStringLiteral("printDialog"));
    QCOMPARE(printer, QStringLiteral("Print to File"));
    // The file printer offers no choice of format: the engine writes PDF only.
    QVERIFY2(!texts.contains("Postscript") && !texts.contains("SVG"), qPrintable(texts.join(u'|')));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    if (unanswered)
        g_object_remove_weak_pointer(G_OBJECT(unanswered),
                                     reinterpret_cast<gpointer*>(&unanswered));
    const QString said = finished.first().at(0).toString();
    QVERIFY2(notPrinted.isEmpty() ? said.isEmpty() : said.contains(notPrinted), qPrintable(said));
    if (answer != "Print" && answer != "Enter") {
        QVERIFY(!QFileInfo::exists(prompts.pdfPath));
        return;
    }
    QProcess text;
    text.start(QStandardPaths::findExecutable("pdftotext"), {prompts.pdfPath, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("Printed from the dialog"), qPrintable(words));
}

CORV_GTK_TEST_MAIN(tst_PrintDialog)
#include "tst_printdialog.moc"
