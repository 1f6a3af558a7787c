// Find, zoom, downloads and print to PDF in the real window on the real engine, against
// pages and files served on 127.0.0.1 by the test itself.
#include "downloads/downloadswindow.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/findbar.h"
#include "platform/prompts.h"
#include "platform/tabstrip.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "support/fakeshell.h"
#include "support/javascript.h"
#include "support/menus.h"
#include "support/recordingserver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtMath>

namespace {

// Answers the engine's questions without dialogs. A printer is returned only when pdfPath is set:
// a high-resolution landscape PDF printer writing to that path. The save path is whatever the test
// set. Credentials and certificate exceptions are always refused.
class FilePrompts : public EnginePrompts {
public:
    QString savePath;
    QString pdfPath;
    std::unique_ptr<QPrinter> askPrinter(QWidget*) override
    {
        if (pdfPath.isEmpty())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        // Landscape lets the print test check that this printer was used, by finding a page wider
        // than it is tall.
        printer->setPageOrientation(QPageLayout::Landscape);
        return printer;
    }
    QString askSavePath(QWidget*, const QString&) override { return savePath; }
    bool askCredentials(QWidget*, const QUrl&, const QString&, const QString&, QString*,
                        QString*) override
    {
        return false;
    }
    bool askCertificateException(QWidget*, const QUrl&, const QString&) override { return false; }
};

// Serves one 4 MiB file slowly, 32 KiB every 30 ms; while failing, drops the connection
// halfway through (and at once for a request that asks for a range).
class SlowFileServer : public QObject {
    Q_OBJECT
public:
    QByteArray body;
    bool failing = false;
    // Counts every request answered or aborted, so a retry shows up as an increase.
    int requests = 0;

    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/data.bin").arg(server_.serverPort()));
    }

    // Each pending connection is taken; its reads go to serve, and it deletes itself once
    // disconnected. Both connections use the socket as context, so they end with it.
    SlowFileServer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    // Answers one request per connection with the body as an attachment named data.bin, which the
    // engine handles as a download.
    void serve(QTcpSocket* socket)
    {
        // Bytes gather per socket until the blank line that ends the request header; the served
        // property makes a connection answer only once, whatever arrives later.
        QByteArray& head = heads_[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n") || socket->property("served").toBool())
            return;
        socket->setProperty("served", true);
        ++requests;
        // Read once per request, so changing failing later does not affect a transfer already
        // running.
        const bool drop = failing;
        // While failing, a request that asks for a range is cut off before any answer;
        // lower-casing finds the header in any case.
        if (drop && head.toLower().contains("\r\nrange:")) {
            socket->abort();
            return;
        }
        // A dropped body is sent in chunks, so the engine sees the drop as the failure it is.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
            + (drop ? QByteArray("Transfer-Encoding: chunked")
                    : "Content-Length: " + QByteArray::number(body.size()))
            + "\r\nConnection: close\r\n\r\n");
        // The timer is a child of the socket and goes with it; sent is shared, so every timeout
        // sees the running count.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, drop] {
            // Half of 4 MiB is 2 MiB, reached after 64 chunks of 32 KiB, about 1.9 s. The next
            // tick aborts without the closing zero-size chunk, so the body is incomplete.
            if (drop && *sent >= body.size() / 2) {
                timer->stop();
                socket->abort();
                return;
            }
            const QByteArray chunk = body.mid(*sent, 32 * 1024);
            // Chunked framing is the size in hex, CRLF, the data, then CRLF; a full 32 KiB chunk
            // is headed "8000".
            socket->write(drop ? QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n"
                               : chunk);
            *sent += chunk.size();
            // A whole body is 128 chunks, about 3.8 s at 30 ms each; disconnectFromHost sends what
            // is still buffered before closing.
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(30);
    }

    QTcpServer server_;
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
    // "<missing>" never equals a hex digest, so an absent file fails the comparison.
    return f.open(QIODevice::ReadOnly) ? sha256(f.readAll()) : QByteArray("<missing>");
}

// The one match sits in the page's top-right corner, where a bar over the page would be;
// the page is taller than the pane, so it has a scroll bar at the right.
QByteArray topMatchPage()
{
    QByteArray html =
        "<!DOCTYPE html><html><body style=\"margin:0\">"
        "<p style=\"margin:0;text-align:right\"><span id=\"m\">corvalent</span></p>";
    // Sixty paragraphs make the page taller than the pane.
    for (int i = 0; i < 60; ++i)
        html += "<p>Filler text about link exchange and site promotion.</p>";
    return html + "</body></html>";
}

// Twelve matches, each after eight filler paragraphs, with ids m0 to m11. The odd ones are upper
// case, so a count of 12 shows the search ignores case, and the selected text shows which match
// was last. For example, m11 is upper case.
QByteArray longPage()
{
    QByteArray html = "<!DOCTYPE html><html><body style=\"margin:0\">";
    for (int i = 0; i < 12; ++i) {
        for (int j = 0; j < 8; ++j)
            html += "<p>Filler text about link exchange and site promotion.</p>";
        html += "<p id=\"m" + QByteArray::number(i) + "\">Our partner "
                + (i % 2 ? "CORVALENT" : "corvalent") + " links back.</p>";
    }
    return html + "</body></html>";
}

}

// The profile, the servers and the files folder last for the whole run. Each test gets a new app
// folder, dialogs and window, and the shared prompt and shell objects are reset.
class tst_PageTools : public QObject {
    Q_OBJECT
    QTemporaryDir profileDir_;
    QTemporaryDir filesDir_;
    QWebEngineProfile* profile_ = nullptr;
    RecordingServer server_;
    SlowFileServer files_;
    FilePrompts prompts_;
    FakeShell shell_;
    std::unique_ptr<QTemporaryDir> appDir_;
    std::unique_ptr<DialogWindows> dialogs_;
    std::unique_ptr<frmWeb> window_;

    frmWeb& w() { return *window_; }
    // The pane factory in init only makes WebEnginePane objects, which is what lets this static
    // cast hold.
    WebEnginePane* site() { return static_cast<WebEnginePane*>(w().Web); }

    QVariant evaluate(const QString& script)
    {
        // A script with no result gives a string, so a comparison fails on a value rather than on
        // an empty variant.
        return evaluateJavaScriptSync(site()->page(), script)
            .value_or(QStringLiteral("<no answer>"));
    }
    void showSitePage(const QString& path)
    {
        // The spy exists before navigating, so a quick load cannot finish unseen.
        QSignalSpy complete(w().Web, &BrowserPane::documentLoaded);
        QVERIFY(w().Web->Navigate(server_.url(path).toString()).ok());
        QVERIFY(complete.wait(20000));
    }
    DownloadRow* startDownload(const QString& savePath)
    {
        // Set first, because the engine asks for the save path as the download starts.
        prompts_.savePath = savePath;
        const qsizetype before = w().downloads()->rows().size();
        // QVERIFY returns from the function it sits in, so it is wrapped in a lambda here. A
        // failed navigation then shows up as the wait below timing out and a null return.
        [&] { QVERIFY(w().Web->Navigate(files_.url().toString()).ok()); }();
        if (!QTest::qWaitFor([&] { return w().downloads()->rows().size() > before; }, 20000))
            return nullptr;
        // In a fresh window with one download, the first row is the one just started.
        return w().downloads()->rows().first();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(profileDir_.isValid() && filesDir_.isValid());
        profile_ = createProfile(profileDir_.path(), nullptr);
        QVERIFY(server_.listen());
        QVERIFY(files_.listen());
        server_.setPage("/long", longPage());
        server_.setPage("/wide", "<html><body><p>wide</p></body></html>");
        server_.setPage("/top", topMatchPage());
        server_.setPage("/print",
                        "<html><body><h1>Reciprocal links keep their words</h1>"
                        "<p>Corvalent partner report</p></body></html>");
        // A fixed seed gives the same 4 MiB every run; fillRange writes size / 4 = 1,048,576
        // 32-bit words.
        QRandomGenerator random(1309);
        files_.body.resize(4 * 1024 * 1024);
        random.fillRange(reinterpret_cast<quint32*>(files_.body.data()), files_.body.size() / 4);
    }
    void cleanupTestCase() { delete profile_; }

    void init()
    {
        // Prompt answers, recorded shell calls and the failure mode are reset so no test sees
        // another's settings.
        prompts_ = FilePrompts();
        shell_ = FakeShell();
        files_.failing = false;
        appDir_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<DialogWindows>(appDir_->path(), QIcon());
        // Every pane, service and site alike, is a WebEnginePane on the shared profile, answering
        // through prompts_.
        window_ = std::make_unique<frmWeb>(
            appDir_->path(), QStringLiteral("http://127.0.0.1:1"),
            [this](QWidget* parent) -> BrowserPane* {
                return new WebEnginePane(profile_, &prompts_, parent);
            },
            shell_, *dialogs_);
        w().Form_Load();
        // Tab 2 holds the site pane that these tests drive through Web.
        w().TabStrip1->selectTab(2);
        w().showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        // No window manager under Xvfb: the window is made active by hand, as keys need.
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
    }
    void cleanup()
    {
        // No question at the end of a test: what still runs is cancelled.
        w().downloads()->setCancelPrompt([](QWidget*, int) { return true; });
        // The window goes before the dialogs it holds a reference to.
        window_.reset();
        dialogs_.reset();
    }

    void findCountsAndMovesThroughTheMatches()
    {
        showSitePage("/long");
        FindBar* bar = w().WebFindBar;
        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QTest::keyClicks(bar->field, "corvalent");
        // Ignoring case, all 12 matches are found, with the first one active.
        QTRY_COMPARE_WITH_TIMEOUT(bar->result->text(), QStringLiteral("1 of 12"), 10000);
        // The active match is scrolled into view; on closing it becomes the selection.
        const auto inView = [this](int match) {
            return evaluate(
                       QStringLiteral("(function(){var "
                                      "r=document.getElementById('m%1').getBoundingClientRect();"
                                      "return r.top >= 0 && r.bottom <= window.innerHeight;})()")
                           .arg(match))
                .toBool();
        };
        QTRY_VERIFY(inView(0));

        // Return and F3 step forward. Shift+Return twice steps back to 1, and Shift+F3 from the
        // first match wraps to the last.
        QTest::keyClick(bar->field, Qt::Key_Return);
        QTRY_COMPARE(bar->result->text(), QStringLiteral("2 of 12"));
        QTest::keyClick(&w(), Qt::Key_F3);
        QTRY_COMPARE(bar->result->text(), QStringLiteral("3 of 12"));
        QTest::keyClick(bar->field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(bar->field, Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE(bar->result->text(), QStringLiteral("1 of 12"));
        QTest::keyClick(bar->field, Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(bar->result->text(), QStringLiteral("12 of 12"));
        QTRY_VERIFY(inView(11));
        QVERIFY(!inView(0));

        QTest::keyClick(bar->field, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        // Closing the bar gives the keyboard back to the page.
        QVERIFY(w().Web->widget()->isAncestorOf(QApplication::focusWidget())
                || QApplication::focusWidget() == w().Web->widget());
        const QString selected = QStringLiteral(
            "(function(){var s=window.getSelection();"
            "return s.rangeCount ? s.anchorNode.parentElement.id + ':' + s.toString() : '';})()");
        // The last active match, m11, ends up selected with its upper-case text.
        QTRY_COMPARE(evaluate(selected).toString(), QStringLiteral("m11:CORVALENT"));

        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        // Reopening selects the previous search text, so typing replaces it.
        QCOMPARE(bar->field->selectedText(), QStringLiteral("corvalent"));
        QTest::keyClicks(bar->field, "nowhere-on-the-page");
        QTRY_COMPARE(bar->result->text(), QStringLiteral("No matches"));
    }

    // The page lies below the bar while it shows, so the match in the top-right corner,
    // and the page's scroll bar, stay in view at any zoom.
    void findBarNeverCoversTheMatch_data()
    {
        QTest::addColumn<int>("zoomSteps");
        QTest::newRow("100 %") << 0;
        QTest::newRow("200 %") << 6;
    }
    // Six Ctrl+Plus steps take the zoom above 1.9. The view must fill the pane at first, sit below
    // the bar while it shows, and fill the pane again once the bar closes.
    void findBarNeverCoversTheMatch()
    {
        QFETCH(int, zoomSteps);
        showSitePage("/top");
        for (int i = 0; i < zoomSteps; ++i)
            QTest::keyClick(&w(), Qt::Key_Plus, Qt::ControlModifier);
        const qreal zoom = w().Web->zoomFactor();
        QCOMPARE(zoom > 1.9, zoomSteps > 0);
        QWidget* pane = w().Web->widget();
        QWebEngineView* view = site()->view();
        const auto viewInPane = [&] {
            return QRect(view->mapTo(pane, QPoint(0, 0)), view->size());
        };
        QCOMPARE(viewInPane(), pane->rect());

        FindBar* bar = w().WebFindBar;
        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(bar->field, "corvalent");
        QTRY_COMPARE_WITH_TIMEOUT(bar->result->text(), QStringLiteral("1 of 1"), 10000);
        QVERIFY(bar->isVisible() && bar->height() > 0);
        // The whole page, its scroll bar included, lies below the bar.
        QTRY_VERIFY(!viewInPane().intersects(bar->geometry()));
        // The bar takes room only at the top, so the view keeps its bottom edge.
        QCOMPARE(viewInPane().bottom(), pane->rect().bottom());
        // And so does the match, in view.
        QRect match;
        QTRY_VERIFY([&] {
            const QVariantList r =
                evaluate(
                    "(function(){var b=document.getElementById('m').getBoundingClientRect();"
                    "return [b.left, b.top, b.width, b.height];})()")
                    .toList();
            if (r.size() != 4)
                return false;
            // The element box is in CSS pixels; multiplying by the zoom gives widget pixels. The
            // origin is floored and the size rounded up so the rectangle covers the whole match.
            // At zoom 2, a left of 100.5 becomes 201.
            match = QRect(qFloor(r[0].toDouble() * zoom), qFloor(r[1].toDouble() * zoom),
                          qCeil(r[2].toDouble() * zoom), qCeil(r[3].toDouble() * zoom))
                        .translated(viewInPane().topLeft());
            return match.height() > 0 && viewInPane().contains(match);
        }());
        QVERIFY2(!match.intersects(bar->geometry()),
                 qPrintable(
                     QStringLiteral("match at %1,%2 under the bar").arg(match.x()).arg(match.y())));

        // Closed, the bar gives the room back to the page.
        QTest::keyClick(bar->field, Qt::Key_Escape);
        QTRY_COMPARE(viewInPane(), pane->rect());
    }

    // innerWidth is in CSS pixels, so it shrinks by the zoom factor. A width of 800 at 1.1 becomes
    // qRound(727.27) = 727, and the check allows one pixel either way.
    void zoomKeysAndWheelResizeThePage()
    {
        showSitePage("/wide");
        const int width = evaluate("window.innerWidth").toInt();
        QVERIFY(width > 300);

        QTest::keyClick(&w(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w().Web->zoomFactor(), 1.1);
        QTRY_VERIFY2(qAbs(evaluate("window.innerWidth").toInt() - qRound(width / 1.1)) <= 1,
                     qPrintable(evaluate("window.innerWidth").toString()));
        // The service pane keeps its own zoom.
        QCOMPARE(w().Web2->zoomFactor(), 1.0);

        // The zoom is the pane's: another page keeps it.
        showSitePage("/long");
        QTRY_VERIFY(qAbs(evaluate("window.innerWidth").toInt() - qRound(width / 1.1)) <= 1);

        QTest::keyClick(&w(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w().Web->zoomFactor(), 1.0);
        QTRY_COMPARE(evaluate("window.innerWidth").toInt(), width);

        // The view's focus proxy is the widget that takes the page's input, so the wheel event is
        // sent there.
        QWidget* render = site()->view()->focusProxy();
        QVERIFY(render);
        const QPointF middle(render->width() / 2.0, render->height() / 2.0);
        // A delta of -120 is one notch toward the user; with Ctrl held it zooms out one step, to
        // 0.9.
        QWheelEvent down(middle, render->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(render, &down);
        QCOMPARE(w().Web->zoomFactor(), 0.9);
        QTRY_VERIFY(qAbs(evaluate("window.innerWidth").toInt() - qRound(width / 0.9)) <= 1);
    }

    void printToPdfFileKeepsTheText()
    {
        const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils is not installed");
        showSitePage("/print");
        prompts_.pdfPath = filesDir_.filePath("report.pdf");
        QSignalSpy finished(site()->page(), &QWebEnginePage::pdfPrintingFinished);
        menuItem(w(), "mnuPrint")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        // The second argument of pdfPrintingFinished is the success flag.
        QCOMPARE(finished.first().at(1).toBool(), true);

        QProcess text;
        text.start(pdftotext, {prompts_.pdfPath, "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(words.contains("Reciprocal links keep their words"), qPrintable(words));
        QVERIFY2(words.contains("Corvalent partner report"), qPrintable(words));

        QProcess info;
        info.start(pdfinfo, {prompts_.pdfPath});
        QVERIFY(info.waitForFinished(20000));
        const QString details = QString::fromUtf8(info.readAllStandardOutput());
        const QRegularExpressionMatch size =
            QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+)").match(details);
        QVERIFY2(size.hasMatch(), qPrintable(details));
        // Landscape means the reported width must exceed the height.
        QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(details));
    }

    void downloadFinishesWithTheSameBytes()
    {
        const QString target = filesDir_.filePath("finished.bin");
        DownloadRow* row = startDownload(target);
        QVERIFY(row);
        QVERIFY(w().downloads()->isVisible());
        QCOMPARE(row->name->text(), QStringLiteral("finished.bin"));
        // Each change records the received count; one value strictly between zero and the full
        // size shows progress reached the row during the transfer.
        QList<qint64> seen;
        connect(row->item(), &DownloadItem::changed, this,
                [&seen, row] { seen << row->item()->receivedBytes(); });
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        QVERIFY2(std::any_of(seen.cbegin(), seen.cend(),
                             [this](qint64 n) { return n > 0 && n < files_.body.size(); }),
                 "no progress was reported along the way");
        QCOMPARE(fileSha256(target), sha256(files_.body));
        // Only the final name remains, with no partial file left beside it.
        QCOMPARE(QDir(filesDir_.path()).entryList({"finished*"}, QDir::Files),
                 QStringList{"finished.bin"});
        row->openButton->click();
        // The open button hands the saved path to the shell.
        QCOMPARE(shell_.opened, QStringList{target});
    }

    void cancelLeavesNothingAndRetryFinishes()
    {
        const QString target = filesDir_.filePath("cancelled.bin");
        DownloadRow* row = startDownload(target);
        QVERIFY(row);
        QTRY_VERIFY_WITH_TIMEOUT(row->item()->receivedBytes() > 0, 30000);
        QVERIFY(row->item()->state() == DownloadItem::State::Running);
        // While it runs, the bytes go to the engine's partial file for our partial name.
        QCOMPARE(QDir(filesDir_.path()).entryList({"cancelled*"}, QDir::Files),
                 QStringList{"cancelled.bin.part.download"});
        row->cancelButton->click();
        // Cancelling also removes the partial file, leaving nothing with that name.
        QTRY_COMPARE(row->item()->state(), DownloadItem::State::Cancelled);
        QCOMPARE(row->sizeText->text(), QStringLiteral("Cancelled"));
        QTRY_COMPARE(QDir(filesDir_.path()).entryList({"cancelled*"}, QDir::Files), QStringList());

        // Retry, as after a failure: the same place, without asking again.
        prompts_.savePath.clear();
        // With the save path cleared, the right bytes arriving at target show that the retry
        // reused the earlier path.
        const int requestsBefore = files_.requests;
        QVERIFY(row->retryButton->isVisibleTo(row));
        row->retryButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        // More requests show the retry fetched the file again, and it still used the same row.
        QVERIFY(files_.requests > requestsBefore);
        QCOMPARE(w().downloads()->rows().size(), 1);
        QCOMPARE(fileSha256(target), sha256(files_.body));
    }

    // Real key events, sent to the main window while its page has the keyboard, bring the
    // closed Downloads window back with the keyboard on the newest row.
    void downloadsKeysShowTheClosedWindow_data()
    {
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Ctrl+J") << (Qt::CTRL | Qt::Key_J);
        QTest::newRow("Ctrl+Shift+Y") << (Qt::CTRL | Qt::SHIFT | Qt::Key_Y);
    }
    void downloadsKeysShowTheClosedWindow()
    {
        QFETCH(QKeyCombination, key);
        showSitePage("/wide");
        DownloadRow* row = startDownload(filesDir_.filePath("shown-again.bin"));
        QVERIFY(row);
        DownloadsWindow* downloads = w().downloads();
        QVERIFY(downloads->isVisible());
        downloads->close();
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QWidget* render = site()->view()->focusProxy();
        QVERIFY(render);
        // With focus on the page's render widget, the keys reach the page first, as a user's
        // would.
        render->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), render);

        // Sent to the window handle, the key takes the platform's input path, like a real press.
        QTest::keyClick(w().windowHandle(), key.key(), key.keyboardModifiers());
        QTRY_VERIFY(downloads->isVisible());
        QCOMPARE(downloads->rows().first(), row);
        // The keyboard lands on the newest row's first button.
        QCOMPARE(downloads->focusWidget(), row->firstButton());
    }

    void droppedConnectionFailsAndRetryFinishes()
    {
        const QString target = filesDir_.filePath("retried.bin");
        files_.failing = true;
        DownloadRow* row = startDownload(target);
        QVERIFY(row);
        // With failing set, the body breaks off halfway and the download ends as Failed.
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Failed, 60000);
        // More than eight characters means a reason follows "Failed: ".
        QVERIFY2(row->sizeText->text().startsWith("Failed: ") && row->sizeText->text().size() > 8,
                 qPrintable(row->sizeText->text()));
        QVERIFY(row->retryButton->isVisibleTo(row));
        // A failed download leaves no file behind under that name.
        QTRY_COMPARE(QDir(filesDir_.path()).entryList({"retried*"}, QDir::Files), QStringList());

        files_.failing = false;
        const int requestsBefore = files_.requests;
        row->retryButton->click();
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
        // The prompt counts its calls and answers false, meaning keep running, so the close must
        // be refused.
        w().downloads()->setCancelPrompt([&asked](QWidget*, int) { return ++asked, false; });
        QVERIFY(!w().close());
        QCOMPARE(asked, 1);
        QVERIFY(w().isVisible());
        // Left running, the download finishes with the full bytes.
        QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
        QCOMPARE(fileSha256(filesDir_.filePath("kept.bin")), sha256(files_.body));
    }
};

QTEST_MAIN(tst_PageTools)
#include "tst_pagetools.moc"
