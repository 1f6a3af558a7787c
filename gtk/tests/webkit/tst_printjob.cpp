// Printing on the real engine: the print job over a web view, with prompts that answer from
// a script by printing to a PDF file, and what WebKitGTK's print operation does when its
// view or web process goes. The PDFs are read with poppler's tools.
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/sessionbus.h"
#include "support/webprocesses.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <utility>

#include <webkit2/webkit2.h>

namespace {

constexpr int kWait = 60000;

// A page long enough that the engine takes a while over its pages: a second or more.
QByteArray longPage(int paragraphs)
{
    QByteArray html = "<html><body><h1>Long report</h1>";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>Paragraph " + QByteArray::number(i) + " of the long partner report.</p>";
    return html + "</body></html>";
}

// Print settings that print to a PDF file, as the print dialog's "Print to File" does; or to
// a PostScript file, what a printer gets.
void printToFile(WebKitPrintOperation* operation, const QString& path, bool landscape = false,
                 const char* format = "pdf")
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, format);
    gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    if (landscape) {
        GtkPageSetup* setup = gtk_page_setup_new();
        gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_LANDSCAPE);
        webkit_print_operation_set_page_setup(operation, setup);
        g_object_unref(setup);
    }
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What the operation reported, in order: "failed", "finished", and the view's
// "web-process-terminated".
struct OperationLog {
    QStringList events;

    void watch(WebKitPrintOperation* operation, WebKitWebView* view)
    {
        g_signal_connect(operation, "failed",
                         G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer log) {
                             static_cast<OperationLog*>(log)->events << "failed";
                         }),
                         this);
        g_signal_connect(operation, "finished",
                         G_CALLBACK(+[](WebKitPrintOperation*, gpointer log) {
                             static_cast<OperationLog*>(log)->events << "finished";
                         }),
                         this);
        g_signal_connect(
            view, "web-process-terminated",
            G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer log) {
                static_cast<OperationLog*>(log)->events << "web-process-terminated";
            }),
            this);
    }
};

}

class tst_PrintJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void engineOperationEndsWithItsViewOrWebProcess_data();
    void engineOperationEndsWithItsViewOrWebProcess();
    void engineOperationsViewPropertyTakesAReference();

    void printWritesAPdfWhoseTextIsText_data();
    void printWritesAPdfWhoseTextIsText();
    void pagePrintRequestAsksThePrompt();
    void printJobEndsWhateverHappensToThePage_data();
    void printJobEndsWhateverHappensToThePage();
    void viewGoneWhileThePromptIsOpenPrintsNothing();
    void otherFileFormatsThanPdfAreRefused_data();
    void otherFileFormatsThanPdfAreRefused();
    void printedViewLetGoOfLivesUntilItsPrintIsOver_data();
    void printedViewLetGoOfLivesUntilItsPrintIsOver();

private:
    void loadPage(const QString& path);
    QString pdfText(const QString& path);

    QTemporaryDir profileDir;
    QTemporaryDir filesDir;
    PrivateSessionBus bus;
    std::unique_ptr<WebContext> context;
    RecordingServer server;
    ScriptedPrompts prompts;
    GtkWidget* window = nullptr;
    WebKitPane* pane = nullptr;
    QString pdftotext;
    QString pdfinfo;
};

void tst_PrintJob::initTestCase()
{
    pdftotext = QStandardPaths::findExecutable("pdftotext");
    pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        QSKIP("poppler-utils is not installed");
    QVERIFY(profileDir.isValid() && filesDir.isValid());
    bus.startForThisProcess();
    context = std::make_unique<WebContext>(profileDir.path());
    QVERIFY(server.listen());
    server.setPage("/print",
                   "<html><body><h1>Reciprocal links keep their words</h1>"
                   "<p>Corvalent partner report</p></body></html>");
    server.setPage("/long", longPage(3000));
    // Longer than it takes another site's page to open.
    server.setPage("/longer", longPage(12000));
    server.setPage("/second", "<html><body><p>second page</p></body></html>");
}

void tst_PrintJob::cleanupTestCase()
{
    context.reset();
}

void tst_PrintJob::init()
{
    prompts = ScriptedPrompts();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    pane = new WebKitPane(context.get(), &prompts);
    gtk_container_add(GTK_CONTAINER(window), pane->widget());
    gtk_widget_show(window);
    QTRY_VERIFY(gtk_widget_get_mapped(GTK_WIDGET(pane->view())));
}

void tst_PrintJob::cleanup()
{
    delete pane;
    pane = nullptr;
    gtk_widget_destroy(window);
}

void tst_PrintJob::loadPage(const QString& path)
{
    QSignalSpy loaded(pane, &BrowserPane::documentLoaded);
    pane->load(server.url(path));
    QVERIFY(loaded.wait(kWait));
}

QString tst_PrintJob::pdfText(const QString& path)
{
    return run(pdftotext, {path, "-"}).simplified();
}

void tst_PrintJob::engineOperationEndsWithItsViewOrWebProcess_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("events");
    // At once, though the view held the only reference to itself the program let go of.
    QTest::newRow("view destroyed") << "view" << QStringList{"finished"};
    // The view hears of its web process's end only after the operation said it finished.
    QTest::newRow("web process ended")
        << "process" << QStringList{"finished", "web-process-terminated"};
}

// WebKitGTK's print operation does not outlive its view, nor its view's web process: it
// ends at once, calls itself finished without a failure, and writes nothing.
void tst_PrintJob::engineOperationEndsWithItsViewOrWebProcess()
{
    QFETCH(QString, end);
    QFETCH(QStringList, events);
    loadPage("/long");
    WebKitWebView* view = pane->view();
    const QString pdf = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    printToFile(operation, pdf);
    OperationLog log;
    log.watch(operation, view);
    webkit_print_operation_print(operation);
    if (end == "view")
        pane->release();
    else
        webkit_web_view_terminate_web_process(view);
    QTRY_COMPARE(log.events, events);
    QVERIFY(!QFileInfo::exists(pdf));
    g_signal_handlers_disconnect_by_data(operation, &log);
    if (pane->view())
        g_signal_handlers_disconnect_by_data(view, &log);
    g_object_unref(operation);
}

// Read as GObject documents it (a reference for the caller, dropped after), the operation's
// "web-view" takes a reference from the view: the job keeps its own weak pointer instead.
void tst_PrintJob::engineOperationsViewPropertyTakesAReference()
{
    WebKitWebView* view = pane->view();
    WebKitPrintOperation* operation = webkit_print_operation_new(view);
    const guint before = G_OBJECT(view)->ref_count;
    WebKitWebView* got = nullptr;
    g_object_get(operation, "web-view", &got, nullptr);
    QCOMPARE(got, view);
    g_object_unref(got);
    const guint after = G_OBJECT(view)->ref_count;
    g_object_ref(view);
    QCOMPARE(after, before - 1);
    g_object_unref(operation);
}

void tst_PrintJob::printWritesAPdfWhoseTextIsText_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::newRow("portrait") << false;
    QTest::newRow("landscape") << true;
}

// The PDF file holds the page's words as text, on pages of the orientation asked for; one
// job at a time; once it is over, the next Print asks again.
void tst_PrintJob::printWritesAPdfWhoseTextIsText()
{
    QFETCH(bool, landscape);
    loadPage("/print");
    const QString pdf = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    prompts.print = [pdf, landscape](WebKitPrintOperation* operation) {
        printToFile(operation, pdf, landscape);
        return true;
    };
    QSignalSpy finished(pane, &BrowserPane::printFinished);

    pane->PrintWithPrompt();
    QVERIFY(pane->isPrinting());
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printsAsked, 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    QCOMPARE(finished.first().at(0).toString(), QString());
    QVERIFY(!pane->isPrinting());
    const QString words = pdfText(pdf);
    QVERIFY2(words.contains("Reciprocal links keep their words"), qPrintable(words));
    QVERIFY2(words.contains("Corvalent partner report"), qPrintable(words));
    const QRegularExpressionMatch size =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(run(pdfinfo, {pdf}));
    QVERIFY(size.hasMatch());
    QCOMPARE(size.captured(1).toDouble() > size.captured(2).toDouble(), landscape);

    prompts.print = nullptr;
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printsAsked, 2);
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.last().at(0).toString(), QString());
}

// window.print() takes the same way as the Print command, once the page's request is over.
void tst_PrintJob::pagePrintRequestAsksThePrompt()
{
    loadPage("/print");
    const QString pdf = filesDir.filePath("requested.pdf");
    prompts.print = [pdf](WebKitPrintOperation* operation) {
        printToFile(operation, pdf);
        return true;
    };
    QSignalSpy finished(pane, &BrowserPane::printFinished);
    QVERIFY(evaluateJavaScriptSync(pane->view(), QStringLiteral("window.print(); 1"), kWait));
    QTRY_COMPARE(prompts.printsAsked, 1);
    QCOMPARE(prompts.parents, QList<GtkWindow*>{GTK_WINDOW(window)});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    QCOMPARE(finished.first().at(0).toString(), QString());
    QVERIFY2(pdfText(pdf).contains("Corvalent partner report"), qPrintable(pdfText(pdf)));
}

void tst_PrintJob::printJobEndsWhateverHappensToThePage_data()
{
    QTest::addColumn<QString>("interruption");
    QTest::addColumn<bool>("printed");
    // What the job says when it is not printed; "" when the user chose it.
    QTest::addColumn<QString>("why");
    // The engine finishes the pages it began with.
    QTest::newRow("Stop") << "Stop" << true << QString();
    // The pane opens the next page in a fresh view, and the printed one prints whole.
    QTest::newRow("a navigation") << "a navigation" << true << QString();
    QTest::newRow("Back") << "Back" << true << QString();
    // The page leaves itself: the engine writes the PDF, cut short.
    QTest::newRow("the page's own navigation")
        << "the page's own navigation" << false << "another page opened";
    // The print goes with them, written nowhere.
    QTest::newRow("web process ended") << "web process ended" << false << "stopped working";
    QTest::newRow("web process killed") << "web process killed" << false << "stopped working";
    // The pane keeps its view, out of sight, until the engine is done with it.
    QTest::newRow("view released") << "view released" << true << QString();
    // The page asks to print again: WebKitGTK's web process crashes, and the print is lost
    // with it (no prompt opens).
    QTest::newRow("the page's print request") << "page print" << false << "stopped working";
    // Exit without printing: given up, then the view goes as the window closes.
    QTest::newRow("given up") << "given up" << false << QString();
}

// However the page fares while the engine makes its pages, the job ends, once, and says
// whether the PDF was written; the next Print asks and prints.
void tst_PrintJob::printJobEndsWhateverHappensToThePage()
{
    QFETCH(QString, interruption);
    QFETCH(bool, printed);
    QFETCH(QString, why);
    // Pages the engine prints longer than it takes another page to open.
    const bool navigation = interruption == "a navigation" || interruption == "Back"
                            || interruption == "the page's own navigation";
    if (interruption == "Back")
        loadPage("/second");
    loadPage(navigation ? "/longer" : "/long");
    // To another site, so that another web process may take over.
    QUrl elsewhere = server.url("/second");
    elsewhere.setHost(QStringLiteral("localhost"));
    const QString pdf =
        filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".pdf");
    prompts.print = [pdf](WebKitPrintOperation* operation) {
        printToFile(operation, pdf);
        return true;
    };
    QSignalSpy finished(pane, &BrowserPane::printFinished);
    pane->PrintWithPrompt();
    QVERIFY(pane->isPrinting());

    if (interruption == "Stop") {
        pane->Stop();
    } else if (interruption == "a navigation") {
        pane->load(elsewhere);
    } else if (interruption == "Back") {
        pane->GoBack();
    } else if (interruption == "the page's own navigation") {
        const QByteArray script = "location.href = '" + elsewhere.toEncoded() + "'";
        webkit_web_view_evaluate_javascript(pane->view(), script.constData(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    } else if (interruption == "web process ended") {
        webkit_web_view_terminate_web_process(pane->view());
    } else if (interruption == "web process killed") {
        const QList<qint64> processes = webprocesses::running();
        QVERIFY(!processes.isEmpty());
        for (const qint64 pid : processes)
            ::kill(pid_t(pid), SIGKILL);
    } else if (interruption == "view released") {
        pane->release();
        QVERIFY(pane->isPrinting());
    } else if (interruption == "page print") {
        // No answer to wait for: the web process may be gone before it gives one.
        webkit_web_view_evaluate_javascript(pane->view(), "window.print()", -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    } else {
        pane->cancelPrint();
        QCOMPARE(finished.size(), 1);
        QVERIFY(!pane->isPrinting());
        pane->release();
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
    const QString said = finished.first().at(0).toString();
    QVERIFY2(why.isEmpty() ? said.isEmpty() : said.contains(why), qPrintable(said));
    QVERIFY(!pane->isPrinting());
    const QString lastParagraph = navigation ? "Paragraph 11999 of the long partner report"
                                             : "Paragraph 2999 of the long partner report";
    if (printed)
        QVERIFY2(pdfText(pdf).contains(lastParagraph), qPrintable(pdfText(pdf).right(200)));
    else if (navigation)
        QVERIFY(!pdfText(pdf).contains(lastParagraph));
    else
        QVERIFY(!QFileInfo::exists(pdf));
    if (!pane->view())
        return;
    // The next page shows in the pane, the printed one out of sight.
    if (interruption == "Back" || interruption == "a navigation")
        QTRY_COMPARE_WITH_TIMEOUT(
            QUrl(QString::fromUtf8(webkit_web_view_get_uri(pane->view()))).path(),
            QStringLiteral("/second"), kWait);

    loadPage("/print");
    const QString next =
        filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + " next.pdf");
    prompts.print = [next](WebKitPrintOperation* operation) {
        printToFile(operation, next);
        return true;
    };
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printsAsked, 2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kWait);
    QCOMPARE(finished.last().at(0).toString(), QString());
    QVERIFY2(pdfText(next).contains("Corvalent partner report"), qPrintable(pdfText(next)));
}

// The view goes while the print dialog is open (the window closed under it, a session end)
// and the user then presses Print: nothing prints, and the job ends. Printing through the
// operation then would reach a view that is no more.
void tst_PrintJob::viewGoneWhileThePromptIsOpenPrintsNothing()
{
    loadPage("/print");
    const QString pdf = filesDir.filePath("gone.pdf");
    prompts.print = [this, pdf](WebKitPrintOperation* operation) {
        pane->release();
        printToFile(operation, pdf);
        return true;
    };
    QSignalSpy finished(pane, &BrowserPane::printFinished);
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printsAsked, 1);
    QCOMPARE(finished.size(), 1);
    QVERIFY2(finished.first().at(0).toString().contains("closed before printing began"),
             qPrintable(finished.first().at(0).toString()));
    QVERIFY(!pane->isPrinting());
    QVERIFY(!QFileInfo::exists(pdf));
}

void tst_PrintJob::otherFileFormatsThanPdfAreRefused_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("PostScript") << "ps";
    QTest::newRow("SVG") << "svg";
}

// The engine makes its pages as PDF only: a print to another file format (which GTK's file
// printer offers) is refused in words; the engine is not asked, whose web process would crash,
// and the page stays.
void tst_PrintJob::otherFileFormatsThanPdfAreRefused()
{
    QFETCH(QString, format);
    loadPage("/print");
    const QString path = filesDir.filePath("refused." + format);
    prompts.print = [path, format](WebKitPrintOperation* operation) {
        printToFile(operation, path, false, format.toLatin1().constData());
        return true;
    };
    QSignalSpy finished(pane, &BrowserPane::printFinished);
    QSignalSpy gone(pane, &BrowserPane::rendererGone);
    pane->PrintWithPrompt();
    QCOMPARE(finished.size(), 1);
    const QString said = finished.first().at(0).toString();
    QVERIFY2(said.contains("PDF file only") && said.contains(format.toUpper()), qPrintable(said));
    QVERIFY(!pane->isPrinting());
    QVERIFY(evaluateJavaScriptSync(pane->view(), QStringLiteral("1"), kWait));
    QCOMPARE(gone.size(), 0);
    QVERIFY(pane->hasDocument());
    QVERIFY(!QFileInfo::exists(path));
}

void tst_PrintJob::printedViewLetGoOfLivesUntilItsPrintIsOver_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("released") << "released";
    // Its window's close waits for the print; a pane deleted anyway leaves the print to end.
    QTest::newRow("pane deleted") << "pane deleted";
    // The window holding the pane goes: the view goes with it, and the print.
    QTest::newRow("window destroyed") << "window destroyed";
}

// The engine's operation ends with its view: a pane that lets go of its view while the
// engine prints keeps the view alive, out of its window, until the whole PDF is written,
// and lets it go then.
void tst_PrintJob::printedViewLetGoOfLivesUntilItsPrintIsOver()
{
    QFETCH(QString, how);
    loadPage("/long");
    const QString pdf = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    prompts.print = [pdf](WebKitPrintOperation* operation) {
        printToFile(operation, pdf);
        return true;
    };
    QSignalSpy finished(pane, &BrowserPane::printFinished);
    QPointer<WebKitPane> watched(pane);
    WebKitWebView* view = pane->view();
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view));
    pane->PrintWithPrompt();
    QVERIFY(pane->isPrinting());

    if (how == "released") {
        pane->release();
    } else if (how == "pane deleted") {
        delete pane;
        pane = nullptr;
    } else {
        gtk_widget_destroy(std::exchange(window, gtk_window_new(GTK_WINDOW_TOPLEVEL)));
    }
    QVERIFY(!watched || !watched->view());
    if (how != "window destroyed") {
        QVERIFY(view);
        QVERIFY(!gtk_widget_get_parent(GTK_WIDGET(view)));
        QVERIFY(!QFileInfo::exists(pdf) || !pdfText(pdf).contains("Paragraph 2999"));
        // Out of sight, the page is no longer the user's: nothing of it reaches the user, and
        // it goes nowhere else.
        QVERIFY(evaluateJavaScriptSync(view,
                                       QStringLiteral("alert('a closed page');"
                                                      " location.href = '/print'; 1"),
                                       kWait));
        QTest::qWait(200);
        GList* windows = gtk_window_list_toplevels();
        QStringList shown;
        for (GList* it = windows; it; it = it->next) {
            if (gtk_widget_get_mapped(GTK_WIDGET(it->data)) && it->data != window)
                shown << QString::fromUtf8(G_OBJECT_TYPE_NAME(it->data));
        }
        g_list_free(windows);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u' ')));
        QCOMPARE(prompts.printsAsked, 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!view, kWait);
    if (how == "window destroyed") {
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY2(finished.first().at(0).toString().contains("closed before printing was done"),
                 qPrintable(finished.first().at(0).toString()));
        QVERIFY(!QFileInfo::exists(pdf));
        return;
    }
    QVERIFY2(pdfText(pdf).contains("Paragraph 2999 of the long partner report"),
             qPrintable(pdfText(pdf).right(200)));
    if (how == "released") {
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toString(), QString());
        QVERIFY(!pane->isPrinting());
    }
}

CORV_GTK_TEST_MAIN(tst_PrintJob)
#include "tst_printjob.moc"
