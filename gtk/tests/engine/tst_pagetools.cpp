// Find, zoom, downloads and print to PDF in the real window on the real engine, against
// pages and files served on 127.0.0.1 by the test itself. Keys go through the X server.
#include "controls/findbarwidget.h"
#include "controls/menubar.h"
#include "controls/tabstripwidget.h"
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "support/enginewindow.h"
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/realinput.h"
#include "support/recordingserver.h"
#include "support/sessionbus.h"
#include "support/viewinput.h"
#include "support/webprocesses.h"
#include "support/windowlookup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtMath>

#include <webkit2/webkit2.h>

namespace {

// Milliseconds allowed for a load, a print or a download's first bytes.
constexpr int kWait = 20000;

// Serves one 4 MiB file slowly, 32 KiB every 30 ms; while failing, drops the connection
// halfway through (and at once for a request that asks for a range). The length is always
// announced: WebKitGTK finishes a body that broke off as if it had come whole, and only the
// announced length tells the program otherwise (webkit/enginedownload.cpp).
class SlowFileServer : public QObject {
    Q_OBJECT
public:
    // The file's bytes, filled once in initTestCase; every request is answered with all of them.
    QByteArray body;
    // Read when a request's head is complete, so a change affects only later requests.
    bool failing = false;
    // Counts each request whose head arrived, one per connection; a retry shows as this count
    // growing.
    int requests = 0;

    // Listens on loopback only, on a port the system picks; url() reports the port.
    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QUrl url() const
    {
        // Only the port matters: the path is never read, so every request gets the same file.
        return QUrl(QStringLiteral("http://127.0.0.1:%1/data.bin").arg(server_.serverPort()));
    }

    SlowFileServer()
    {
        // Each new connection passes its data to serve. The handlers have the socket as context,
        // so they go when the socket is deleted after it disconnects.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void serve(QTcpSocket* socket)
    {
        // Bytes arrive in pieces, so each socket's head is gathered across readyRead calls until
        // the blank line that ends it.
        QByteArray& head = heads_[socket];
        head += socket->readAll();
        // The "served" mark makes later bytes on the same connection do nothing, so each
        // connection gets one answer.
        if (!head.contains("\r\n\r\n") || socket->property("served").toBool())
            return;
        socket->setProperty("served", true);
        ++requests;
        // Taken once for this connection, so turning failing off during a transfer does not save
        // that transfer.
        const bool drop = failing;
        // The head is lowercased because header names ignore case; the leading CRLF keeps the word
        // inside another header or the request line from matching.
        if (drop && head.toLower().contains("\r\nrange:")) {
            socket->abort();
            return;
        }
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
            "Content-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        // Parented to the socket, so the timer dies with the connection.
        auto* timer = new QTimer(socket);
        // Shared, so each tick of the timer's handler sees and moves forward the same count of
        // bytes sent.
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, drop] {
            // For 4 MiB the break comes once 2 MiB, 64 chunks of 32 KiB, has gone out, about two
            // seconds in.
            if (drop && *sent >= body.size() / 2) {
                timer->stop();
                socket->abort();
                return;
            }
            // At 32 KiB every 30 ms, the whole 4 MiB takes 128 ticks, about 3.8 seconds, which
            // leaves time to see progress and to cancel.
            const QByteArray chunk = body.mid(*sent, 32 * 1024);
            socket->write(chunk);
            *sent += chunk.size();
            if (*sent >= body.size()) {
                timer->stop();
                // Called only after the last chunk; disconnectFromHost waits for the written data
                // to go out before it closes, while abort drops the connection at once.
                socket->disconnectFromHost();
            }
        });
        timer->start(30);
    }

    QTcpServer server_;
    // The request heads gathered so far, one per socket.
    QHash<QTcpSocket*, QByteArray> heads_;
};

// A hex digest, so a mismatch prints readably.
QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray fileSha256(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives a value no digest equals, so the comparison fails and
    // shows why.
    return f.open(QIODevice::ReadOnly) ? sha256(f.readAll()) : QByteArray("<missing>");
}

QString labelText(GtkWidget* label)
{
    return QString::fromUtf8(gtk_label_get_text(GTK_LABEL(label)));
}

// Empty when nothing is selected.
QString selectedText(GtkWidget* entry)
{
    int start = 0;
    int end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end))
        return {};
    gchar* text = gtk_editable_get_chars(GTK_EDITABLE(entry), start, end);
    const QString selected = QString::fromUtf8(text);
    g_free(text);
    return selected;
}

// The one match sits in the page's top-right corner, where a bar over the page would be;
// the page is taller than the pane, so it has a scroll bar at the right.
QByteArray topMatchPage()
{
    // The match is right-aligned in the first paragraph at the top edge; the 60 filler paragraphs
    // make the page tall enough to scroll.
    QByteArray html =
        "<!DOCTYPE html><html><body style=\"margin:0\">"
        "<p style=\"margin:0;text-align:right\"><span id=\"m\">corvalent</span></p>";
    for (int i = 0; i < 60; ++i)
        html += "<p>Filler text about link exchange and site promotion.</p>";
    return html + "</body></html>";
}

QByteArray longPage()
{
    // Twelve blocks of eight filler paragraphs, each block ending in a match with id m0 to m11.
    // Odd blocks spell it in capitals, so all 12 are counted only if find ignores case.
    QByteArray html = "<!DOCTYPE html><html><body style=\"margin:0\">";
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 8; ++j)
            html += "<p>Filler text about link exchange and site promotion.</p>";
        html += "<p id=\"m" + QByteArray::number(i) + "\">Our partner "
                + (i % 2 ? "CORVALENT" : "corvalent") + " links back.</p>";
    }
    return html + "</body></html>";
}

// Print settings that print to a PDF file in landscape, as the print dialog's "Print to
// File" does.
void printToLandscapePdf(WebKitPrintOperation* operation, const QString& path)
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    // GTK's file printer, which writes to the output URI in the format set next.
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    // The output setting takes a URI, so the local path is turned into a file URI first.
    gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    GtkPageSetup* setup = gtk_page_setup_new();
    // Landscape makes each page wider than tall, which the PDF check reads back.
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_LANDSCAPE);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
}

// A key value and its modifiers, carried through the test data by the metatype below.
struct Key {
    guint keyval;
    GdkModifierType modifiers;
};

}
Q_DECLARE_METATYPE(Key)

class tst_PageTools : public QObject {
    Q_OBJECT
    PrivateSessionBus bus_;
    QTemporaryDir profileDir_;
    // Holds the downloaded files and the printed PDF.
    QTemporaryDir filesDir_;
    // Made once the profile directory exists and kept for every test.
    std::unique_ptr<WebContext> context_;
    RecordingServer server_;
    // The download server; the tests set its body and failing flag and read its request count.
    SlowFileServer files_;
    std::unique_ptr<EngineWindow> app_;
    QList<qint64> lastProcesses_;

    frmWeb& w() { return *app_->window; }
    // The site browser pane, where find, zoom and downloads are tested.
    WebKitPane* site() { return static_cast<WebKitPane*>(w().Web); }
    GtkWidget* view() { return GTK_WIDGET(site()->view()); }

    QVariant evaluate(const QString& script)
    {
        return evaluateJavaScriptSync(site()->view(), script)
            .value_or(QStringLiteral("<no answer>"));
    }
    void showSitePage(const QString& path)
    {
        // The spy is made before Navigate, so the load's signal cannot be missed.
        QSignalSpy complete(w().Web, &BrowserPane::documentLoaded);
        QVERIFY(w().Web->Navigate(server_.url(path).toString()).ok());
        QVERIFY(complete.wait(kWait));
    }
    // Returns null if no new row appears within kWait; otherwise it returns the first row, where
    // the newest download goes.
    DownloadRow* startDownload(const QString& savePath)
    {
        // The answer the save prompt gives for this download.
        app_->prompts.savePath = savePath;
        const qsizetype before = w().downloads()->rows().size();
        // QVERIFY returns from its function on failure, and this function returns a pointer; the
        // lambda gives the macro a void function to return from.
        [&] { QVERIFY(w().Web->Navigate(files_.url().toString()).ok()); }();
        if (!QTest::qWaitFor([&] { return w().downloads()->rows().size() > before; }, kWait))
            return nullptr;
        return w().downloads()->rows().first();
    }
    // Keys go through the X server to the active window.
    static void press(guint keyval, GdkModifierType modifiers = GdkModifierType(0))
    {
        realinput::keyClick(keyval, modifiers);
    }

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        // Both directories must exist before the context, the downloads and the PDF use them.
        QVERIFY(profileDir_.isValid() && filesDir_.isValid());
        context_ = std::make_unique<WebContext>(profileDir_.path());
        QVERIFY(server_.listen());
        QVERIFY(files_.listen());
        server_.setPage("/long", longPage());
        server_.setPage("/wide", "<html><body><p>wide</p></body></html>");
        server_.setPage("/top", topMatchPage());
        server_.setPage("/print",
                        "<html><body><h1>Reciprocal links keep their words</h1>"
                        "<p>Corvalent partner report</p></body></html>");
        // A fixed seed gives the same 4 MiB on each run, and random bytes make any misplaced chunk
        // change the digest.
        QRandomGenerator random(1309);
        files_.body.resize(4 * 1024 * 1024);
        // fillRange counts 32-bit words, so a quarter of the byte size fills the whole buffer.
        random.fillRange(reinterpret_cast<quint32*>(files_.body.data()), files_.body.size() / 4);
    }
    void cleanupTestCase() { context_.reset(); }

    void init()
    {
        webprocesses::waitUntilEnded(lastProcesses_);
        // Reset so that a test which set it cannot make the next one's downloads break off.
        files_.failing = false;
        app_ = std::make_unique<EngineWindow>(context_.get());
        // The service is nowhere: only the site browser loads.
        app_->start(QStringLiteral("http://127.0.0.1:1"));
        // Tab 2 shows the site browser, whose pane every test uses.
        w().TabStrip1->selectTab(2);
        // Real keys reach only the active window.
        QVERIFY(realinput::activate(GTK_WIDGET(w().window())));
    }
    void cleanup()
    {
        // No question at the end of a test: what still runs is cancelled.
        w().downloads()->setCancelPrompt([](GtkWindow*, int) { return true; });
        // Taken before the window is destroyed, so init can wait for these processes.
        lastProcesses_ = webprocesses::running();
        app_.reset();
    }

    void findCountsAndMovesThroughTheMatches()
    {
        showSitePage("/long");
        FindBarWidget* bar = w().WebFindBar;
        // Ctrl+F opens the bar and puts the keyboard in its field.
        press(GDK_KEY_f, GDK_CONTROL_MASK);
        QVERIFY(bar->isOpen());
        QTRY_COMPARE(gtk_window_get_focus(w().window()), bar->field());
        realinput::typeText(QStringLiteral("corvalent"));
        // Six plain and six capitalised matches count as 12 together.
        QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 of 12"), 10000);
        // The active match is scrolled into view; on closing it becomes the selection.
        const auto inView = [this](int match) {
            // True when match mN lies wholly inside the viewport, going by the page's own
            // coordinates.
            return evaluate(
                       QStringLiteral("(function(){var "
                                      "r=document.getElementById('m%1').getBoundingClientRect();"
                                      "return r.top >= 0 && r.bottom <= window.innerHeight;})()")
                           .arg(match))
                .toBool();
        };
        QTRY_VERIFY(inView(0));

        // Return and F3 both step forward; with Shift, either steps back.
        press(GDK_KEY_Return);
        QTRY_COMPARE(bar->resultText(), QStringLiteral("2 of 12"));
        press(GDK_KEY_F3);
        QTRY_COMPARE(bar->resultText(), QStringLiteral("3 of 12"));
        press(GDK_KEY_Return, GDK_SHIFT_MASK);
        QTRY_COMPARE(bar->resultText(), QStringLiteral("2 of 12"));
        press(GDK_KEY_Return, GDK_SHIFT_MASK);
        QTRY_COMPARE(bar->resultText(), QStringLiteral("1 of 12"));
        // Stepping back from the first match wraps round to the last.
        press(GDK_KEY_F3, GDK_SHIFT_MASK);
        QTRY_COMPARE(bar->resultText(), QStringLiteral("12 of 12"));
        QTRY_VERIFY(inView(11));
        // Jumping to the last match scrolled the first one out of view.
        QVERIFY(!inView(0));

        press(GDK_KEY_Escape);
        QVERIFY(!bar->isOpen());
        QTRY_VERIFY(site()->hasPageFocus());
        // Escape gives the keyboard back to the page's view, not to another widget.
        QCOMPARE(gtk_window_get_focus(w().window()), view());
        const QString selected = QStringLiteral(
            "(function(){var s=window.getSelection();"
            "return s.rangeCount ? s.anchorNode.parentElement.id + ':' + s.toString() : '';})()");
        // The last active match, m11, written in capitals, is left selected.
        QTRY_COMPARE(evaluate(selected).toString(), QStringLiteral("m11:CORVALENT"));

        press(GDK_KEY_f, GDK_CONTROL_MASK);
        QVERIFY(bar->isOpen());
        // On reopening, the field holds the last search, selected, so typing replaces it.
        QCOMPARE(selectedText(bar->field()), QStringLiteral("corvalent"));
        realinput::typeText(QStringLiteral("nowhere-on-the-page"));
        // A search that finds nothing says so instead of giving a count.
        QTRY_COMPARE(bar->resultText(), QStringLiteral("No matches"));
    }

    // The page lies below the bar while it shows, so the match in the top-right corner,
    // and the page's scroll bar, stay in view at any zoom.
    void findBarNeverCoversTheMatch_data()
    {
        QTest::addColumn<int>("zoomSteps");
        QTest::newRow("100 %") << 0;
        // Six presses of Ctrl++, which must take the zoom above 1.9.
        QTest::newRow("200 %") << 6;
    }
    void findBarNeverCoversTheMatch()
    {
        QFETCH(int, zoomSteps);
        showSitePage("/top");
        site()->focusPage();
        for (int i = 0; i < zoomSteps; ++i)
            press(GDK_KEY_plus, GDK_CONTROL_MASK);
        // Read from the pane after the presses; the next check requires it to be above 1.9 only
        // when the page was zoomed.
        const qreal zoom = w().Web->zoomFactor();
        QCOMPARE(zoom > 1.9, zoomSteps > 0);
        // The pane's room is its find bar's area; the page is the view in it.
        FindBarWidget* bar = w().WebFindBar;
        const auto paneBox = [&] { return windowlookup::boxInWindow(bar->area()); };
        const auto viewBox = [&] { return windowlookup::boxInWindow(view()); };
        // With the bar hidden, the view fills the pane's whole area.
        QCOMPARE(viewBox(), paneBox());

        press(GDK_KEY_f, GDK_CONTROL_MASK);
        realinput::typeText(QStringLiteral("corvalent"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->resultText(), QStringLiteral("1 of 1"), 10000);
        // The bar counts as shown only if it has height.
        QVERIFY(bar->isOpen() && gtk_widget_get_allocated_height(bar->bar()) > 0);
        const auto barBox = [&] { return windowlookup::boxInWindow(bar->bar()); };
        // The whole page, its scroll bar included, lies below the bar.
        QTRY_VERIFY(!viewBox().intersects(barBox()));
        // Only the view's top edge moves: its bottom, left and right stay on the pane's.
        QCOMPARE(viewBox().bottom(), paneBox().bottom());
        QCOMPARE(viewBox().left(), paneBox().left());
        QCOMPARE(viewBox().right(), paneBox().right());
        // And so does the match, in view.
        QRect match;
        QTRY_VERIFY([&] {
            const QVariant answer = evaluate(
                "(function(){var b=document.getElementById('m').getBoundingClientRect();"
                "return [b.left, b.top, b.width, b.height].join(' ');})()");
            const QStringList r = answer.toString().split(u' ');
            if (r.size() != 4)
                return false;
            // The pixels the box covers; a hundredth of a pixel over an edge is the
            // arithmetic's, not the page's.
            const double left = r[0].toDouble() * zoom;
            const double top = r[1].toDouble() * zoom;
            const double right = (r[0].toDouble() + r[2].toDouble()) * zoom;
            const double bottom = (r[1].toDouble() + r[3].toDouble()) * zoom;
            // The pixels the box touches, as an inclusive QRect: a box from 700.004 to 800.004
            // gives floor(700.014) = 700 and ceil(799.994) - 1 = 799, so pixels 700 to 799, not
            // 701 or 800.
            match = QRect(QPoint(qFloor(left + 0.01), qFloor(top + 0.01)),
                          QPoint(qCeil(right - 0.01) - 1, qCeil(bottom - 0.01) - 1))
                        .translated(viewBox().topLeft());
            // A zero height means the page is not laid out yet, so the check is retried.
            return match.height() > 0 && viewBox().contains(match);
        }());
        QVERIFY2(!match.intersects(barBox()),
                 qPrintable(
                     QStringLiteral("match at %1,%2 under the bar").arg(match.x()).arg(match.y())));

        // Closed, the bar gives the room back to the page.
        press(GDK_KEY_Escape);
        QVERIFY(!bar->isOpen());
        // Retried, because the view grows back only after the bar hides.
        QTRY_COMPARE(viewBox(), paneBox());
    }

    void zoomKeysAndWheelResizeThePage()
    {
        showSitePage("/wide");
        site()->focusPage();
        QTRY_VERIFY(site()->hasPageFocus());
        // The viewport's CSS width at zoom 1.0, the base for the expected widths below.
        const int width = evaluate("window.innerWidth").toInt();
        QVERIFY(width > 300);

        press(GDK_KEY_plus, GDK_CONTROL_MASK);
        // One Ctrl++ from 1.0 gives exactly 1.1.
        QCOMPARE(w().Web->zoomFactor(), 1.1);
        // Zooming in shrinks the viewport's CSS width by the factor: 800 would become 727, allowed
        // one pixel either way for rounding.
        QTRY_VERIFY2(qAbs(evaluate("window.innerWidth").toInt() - qRound(width / 1.1)) <= 1,
                     qPrintable(evaluate("window.innerWidth").toString()));
        // The service pane keeps its own zoom.
        QCOMPARE(w().Web2->zoomFactor(), 1.0);

        // The zoom is the pane's: another page keeps it.
        showSitePage("/long");
        // The same width on a new page shows that the pane kept its zoom.
        QTRY_VERIFY(qAbs(evaluate("window.innerWidth").toInt() - qRound(width / 1.1)) <= 1);

        // Ctrl+0 goes back to 1.0, and the width returns exactly.
        press(GDK_KEY_0, GDK_CONTROL_MASK);
        QCOMPARE(w().Web->zoomFactor(), 1.0);
        QTRY_COMPARE(evaluate("window.innerWidth").toInt(), width);

        // A notch of the wheel down, with Ctrl, over the page.
        viewinput::scroll(view(), GDK_SCROLL_SMOOTH, 1, GDK_CONTROL_MASK);
        QCOMPARE(w().Web->zoomFactor(), 0.9);
        // At 0.9 the width grows instead: 800 becomes 889.
        QTRY_VERIFY(qAbs(evaluate("window.innerWidth").toInt() - qRound(width / 0.9)) <= 1);
        QCOMPARE(w().Web2->zoomFactor(), 1.0);
    }

    // The engine prints to PDF only (a PostScript file is refused: webkit/printjob.h); the
    // print dialog's answer is given here as print settings.
    void printToPdfFileKeepsTheText()
    {
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        // QSKIP ends the test here when the poppler tools are missing.
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils is not installed");
        showSitePage("/print");
        const QString pdfPath = filesDir_.filePath("report.pdf");
        // The print prompt fills the operation with landscape PDF settings and answers true, so
        // printing goes ahead.
        app_->prompts.print = [pdfPath](WebKitPrintOperation* operation) {
            printToLandscapePdf(operation, pdfPath);
            return true;
        };
        QSignalSpy finished(w().Web, &BrowserPane::printFinished);
        // Activating the menu item takes the same path as choosing Print from the menu.
        gtk_menu_item_activate(GTK_MENU_ITEM(w().menus()->item("mnuPrint")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
        // The signal's first argument is an empty string when the print ends with no error text.
        QCOMPARE(finished.first().at(0).toString(), QString());
        QCOMPARE(app_->prompts.printsAsked, 1);
        // The single prompt belonged to the main window.
        QCOMPARE(app_->prompts.parents, QList<GtkWindow*>{w().window()});

        QProcess text;
        // The "-" makes pdftotext write the text to standard output.
        text.start(pdftotext, {pdfPath, "-"});
        QVERIFY(text.waitForFinished(20000));
        // simplified() turns the PDF's line breaks and spacing into single spaces, so whole
        // phrases can match.
        const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(words.contains("Reciprocal links keep their words"), qPrintable(words));
        QVERIFY2(words.contains("Corvalent partner report"), qPrintable(words));

        QProcess info;
        info.start(pdfinfo, {pdfPath});
        QVERIFY(info.waitForFinished(20000));
        const QString details = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch size =
            QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(details);
        QVERIFY2(size.hasMatch(), qPrintable(details));
        // Landscape means the width comes out above the height in pdfinfo's "Page size: W x H".
        QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(details));
    }

    void downloadFinishesWithTheSameBytes()
    {
        const QString target = filesDir_.filePath("finished.bin");
        DownloadRow* row = startDownload(target);
        QVERIFY(row);
        QVERIFY(w().downloads()->isVisible());
        // The row names the file by the last part of its save path.
        QCOMPARE(labelText(row->name), QStringLiteral("finished.bin"));
        QList<qint64> seen;
        // Each change records the bytes received so far.
        connect(row->item(), &DownloadItem::changed, this,
                [&seen, row] { seen << row->item()->receivedBytes(); });
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        // A value strictly between 0 and the full size proves that progress was reported while the
        // download ran.
        QVERIFY2(std::any_of(seen.cbegin(), seen.cend(),
                             [this](qint64 n) { return n > 0 && n < files_.body.size(); }),
                 "no progress was reported along the way");
        QCOMPARE(fileSha256(target), sha256(files_.body));
        // Only the final name remains; no partial file is left beside it.
        QCOMPARE(QDir(filesDir_.path()).entryList({"finished*"}, QDir::Files),
                 QStringList{"finished.bin"});
        gtk_button_clicked(GTK_BUTTON(row->openButton));
        // The open button hands the saved file's path to the shell.
        QCOMPARE(app_->shell.opened, QStringList{target});
        // The save prompt was modal to the main window.
        QCOMPARE(app_->prompts.parents, QList<GtkWindow*>{w().window()});
    }

    void cancelLeavesNothingAndRetryFinishes()
    {
        const QString target = filesDir_.filePath("cancelled.bin");
        DownloadRow* row = startDownload(target);
        QVERIFY(row);
        // Waiting for bytes makes sure the cancel hits a running transfer.
        QTRY_VERIFY_WITH_TIMEOUT(row->item()->receivedBytes() > 0, 30000);
        QVERIFY(row->item()->state() == DownloadItem::State::Running);
        // While it runs, the bytes go beside the engine's placeholder under our partial name.
        QCOMPARE(QDir(filesDir_.path()).entryList({"cancelled*"}, QDir::Files),
                 QStringList({"cancelled.bin.part", "cancelled.bin.part.wkdownload"}));
        gtk_button_clicked(GTK_BUTTON(row->cancelButton));
        QTRY_COMPARE(row->item()->state(), DownloadItem::State::Cancelled);
        QCOMPARE(labelText(row->sizeText), QStringLiteral("Cancelled"));
        // Retried, since the files may go only after the state has changed.
        QTRY_COMPARE(QDir(filesDir_.path()).entryList({"cancelled*"}, QDir::Files), QStringList());

        // Retry, as after a failure: the same place, without asking again.
        app_->prompts.savePath.clear();
        // Compared afterwards to show that the retry fetched the file again.
        const int requestsBefore = files_.requests;
        QVERIFY(gtk_widget_get_visible(row->retryButton));
        gtk_button_clicked(GTK_BUTTON(row->retryButton));
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        QVERIFY(files_.requests > requestsBefore);
        // The retry reuses the row instead of adding a new one.
        QCOMPARE(w().downloads()->rows().size(), 1);
        // The save prompt was asked once, for the first start; the retry wrote to the same path
        // without asking again.
        QCOMPARE(app_->prompts.suggestedPaths.size(), 1);
        QCOMPARE(fileSha256(target), sha256(files_.body));
    }

    // Real key events, sent to the main window while its page has the keyboard, bring the
    // closed Downloads window back with the keyboard on the newest row.
    void downloadsKeysShowTheClosedWindow_data()
    {
        QTest::addColumn<Key>("key");
        QTest::newRow("Ctrl+J") << Key{GDK_KEY_j, GDK_CONTROL_MASK};
        QTest::newRow("Ctrl+Shift+Y")
            << Key{GDK_KEY_y, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)};
    }
    void downloadsKeysShowTheClosedWindow()
    {
        QFETCH(Key, key);
        showSitePage("/wide");
        DownloadRow* row = startDownload(filesDir_.filePath("shown-again.bin"));
        QVERIFY(row);
        DownloadsWindow* downloads = w().downloads();
        QVERIFY(downloads->isVisible());
        // Closing hides the window, but its rows stay.
        downloads->close();
        QVERIFY(!downloads->isVisible());
        // Activated again, since closing the Downloads window may have left another window active.
        QVERIFY(realinput::activate(GTK_WIDGET(w().window())));
        site()->focusPage();
        QTRY_VERIFY_WITH_TIMEOUT(site()->hasPageFocus(), kWait);
        QCOMPARE(gtk_window_get_focus(w().window()), view());

        press(key.keyval, key.modifiers);
        QTRY_VERIFY(downloads->isVisible());
        QCOMPARE(downloads->rows().first(), row);
        // The keyboard lands on the first button of the newest row.
        QTRY_COMPARE(gtk_window_get_focus(downloads->window()), row->firstButton());
    }

    void droppedConnectionFailsAndRetryFinishes()
    {
        const QString target = filesDir_.filePath("retried.bin");
        // Set before the start, so this download's connection drops halfway.
        files_.failing = true;
        DownloadRow* row = startDownload(target);
        QVERIFY(row);
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Failed, 60000);
        const QString failed = labelText(row->sizeText);
        QVERIFY2(failed.startsWith("Failed: ") && failed.contains("broke off"), qPrintable(failed));
        QVERIFY(gtk_widget_get_visible(row->retryButton));
        // A failed download leaves no files under its name.
        QTRY_COMPARE(QDir(filesDir_.path()).entryList({"retried*"}, QDir::Files), QStringList());

        files_.failing = false;
        const int requestsBefore = files_.requests;
        // With failing off, the retry's request is answered in full.
        gtk_button_clicked(GTK_BUTTON(row->retryButton));
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        QVERIFY(files_.requests > requestsBefore);
        QCOMPARE(w().downloads()->rows().size(), 1);
        QCOMPARE(fileSha256(target), sha256(files_.body));
    }

    void exitWhileDownloadingAsksAndNoKeepsItRunning()
    {
        DownloadRow* row = startDownload(filesDir_.filePath("kept.bin"));
        QVERIFY(row);
        int asked = 0;
        GtkWindow* askedOver = nullptr;
        // The prompt answers false, which keeps the download running, and counts each time it is
        // asked.
        w().downloads()->setCancelPrompt([&](GtkWindow* parent, int) {
            askedOver = parent;
            // The comma operator counts the call first, then answers false.
            return ++asked, false;
        });
        QSignalSpy closed(&w(), &frmWeb::closed);
        // The refused prompt makes close() return false, and the window stays open.
        QVERIFY(!w().close());
        QCOMPARE(asked, 1);
        QCOMPARE(askedOver, w().window());
        QVERIFY(w().isVisible());
        QCOMPARE(closed.size(), 0);
        // The download that was kept runs to its end, and every byte arrives.
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        QCOMPARE(fileSha256(filesDir_.filePath("kept.bin")), sha256(files_.body));
    }
};

CORV_GTK_TEST_MAIN(tst_PageTools)
#include "tst_pagetools.moc"
