// Downloads on the real engine: the web context's router, one download's life, the
// download gate and the hand-off to the Downloads window, against loopback servers that
// record what arrives, with prompts that answer from a script instead of showing dialogs.
// The first tests pin down what WebKitGTK itself does with a download, on a web context of
// their own; the rooms are built on those answers.
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "support/fakeshell.h"
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/sessionbus.h"
#include "support/viewinput.h"
#include "webkit/enginedownload.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <utility>

#include <webkit2/webkit2.h>

namespace {

constexpr int kWait = 30000;

const QByteArray kDownloadBody("download body \x00\x01\xfe\xff end", 20);

// A body a held download can start with: the engine starts a download once 512 bytes of
// its body have come, and the rest waits for the test.
QByteArray longBody(const QByteArray& words)
{
    QByteArray body = words;
    while (body.size() < 2048)
        body += ' ' + words;
    return body;
}

CannedResponse attachment(const QByteArray& disposition, const QByteArray& body = kDownloadBody,
                          bool holdBody = false)
{
    CannedResponse response{200, "application/octet-stream", body, {}, 0, holdBody};
    response.sentBeforeHold = 512;
    if (!disposition.isNull())
        response.extraHeaders.append({"Content-Disposition", disposition});
    return response;
}

CannedResponse heldAttachment(const QByteArray& disposition, const QByteArray& body)
{
    return attachment(disposition, body, true);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QStringList filesIn(const QString& folder, const QString& pattern = QStringLiteral("*"))
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

// The items a pane announced, in order.
QList<DownloadItem*> accepted(const QSignalSpy& spy)
{
    QList<DownloadItem*> items;
    for (const QList<QVariant>& arguments : spy)
        items.append(arguments.at(0).value<DownloadItem*>());
    return items;
}

WebKitWebContext* newContext(const QString& root)
{
    const QByteArray data = QFile::encodeName(QDir(root).filePath("data"));
    const QByteArray cache = QFile::encodeName(QDir(root).filePath("cache"));
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data.constData(),
                                        "base-cache-directory", cache.constData(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return context;
}

// Every download a web context starts, and how the engine ended it: "" while it runs,
// "finished", "cancelled" or "failed: <message>".
class DownloadWatch {
public:
    struct Entry {
        WebKitDownload* download;
        QString end;
    };

    explicit DownloadWatch(WebKitWebContext* context) : context_(context)
    {
        g_signal_connect(context_, "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, gpointer watch) {
                             static_cast<DownloadWatch*>(watch)->add(d);
                         }),
                         this);
    }
    ~DownloadWatch()
    {
        g_signal_handlers_disconnect_by_data(context_, this);
        for (const std::unique_ptr<Entry>& entry : entries) {
            g_signal_handlers_disconnect_by_data(entry->download, entry.get());
            g_object_unref(entry->download);
        }
    }
    qsizetype size() const { return entries.size(); }
    WebKitDownload* download(qsizetype i) const { return entries.at(i)->download; }
    QString end(qsizetype i) const { return entries.at(i)->end; }

    std::vector<std::unique_ptr<Entry>> entries;

private:
    void add(WebKitDownload* download)
    {
        entries.push_back(
            std::make_unique<Entry>(Entry{WEBKIT_DOWNLOAD(g_object_ref(download)), QString()}));
        Entry* entry = entries.back().get();
        g_signal_connect(
            download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) {
                static_cast<Entry*>(data)->end =
                    g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                    WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
                        ? QStringLiteral("cancelled")
                        : QStringLiteral("failed: ") + QString::fromUtf8(error->message);
            }),
            entry);
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer data) {
                             auto* entry = static_cast<Entry*>(data);
                             if (entry->end.isEmpty())
                                 entry->end = QStringLiteral("finished");
                         }),
                         entry);
    }

    WebKitWebContext* const context_;
};

// Answers every download a web context starts with one destination, as a program that
// leaves its files to the engine would.
class FixedDestination {
public:
    FixedDestination(WebKitWebContext* context, const QString& path, bool allowOverwrite = false)
        : context_(context), path_(QFile::encodeName(path)), allowOverwrite_(allowOverwrite)
    {
        g_signal_connect(context_, "download-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* d, gpointer answer) {
                             static_cast<FixedDestination*>(answer)->add(d);
                         }),
                         this);
    }
    ~FixedDestination()
    {
        g_signal_handlers_disconnect_by_data(context_, this);
        for (WebKitDownload* download : downloads_) {
            g_signal_handlers_disconnect_by_data(download, this);
            g_object_unref(download);
        }
    }

private:
    void add(WebKitDownload* download)
    {
        downloads_.append(WEBKIT_DOWNLOAD(g_object_ref(download)));
        g_signal_connect(download, "decide-destination",
                         G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer data) -> gboolean {
                             auto* answer = static_cast<FixedDestination*>(data);
                             gchar* uri =
                                 g_filename_to_uri(answer->path_.constData(), nullptr, nullptr);
                             webkit_download_set_allow_overwrite(d, answer->allowOverwrite_);
                             webkit_download_set_destination(d, uri);
                             g_free(uri);
                             return TRUE;
                         }),
                         this);
    }

    WebKitWebContext* const context_;
    const QByteArray path_;
    const bool allowOverwrite_;
    QList<WebKitDownload*> downloads_;
};

// Serves one 4 MiB file slowly, 32 KiB every 30 ms. While failing, the connection breaks
// off halfway through, after a Content-Length that announced the whole file.
class SlowFileServer : public QObject {
    Q_OBJECT
public:
    QByteArray body;
    bool failing = false;
    int requests = 0;

    SlowFileServer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/data.bin").arg(server_.serverPort()));
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& head = heads_[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n") || socket->property("served").toBool())
            return;
        socket->setProperty("served", true);
        ++requests;
        const bool drop = failing;
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
            "Content-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, drop] {
            if (drop && *sent >= body.size() / 2) {
                timer->stop();
                socket->abort();
                return;
            }
            const QByteArray chunk = body.mid(*sent, 32 * 1024);
            socket->write(chunk);
            *sent += chunk.size();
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

}

class tst_WebKitDownloads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // What WebKitGTK does, on a web context without the router.
    void engineWritesBesideAPlaceholderAndRemovesBothOnCancel();
    void engineRefusesAnExistingDestinationAndDeletesIt();
    void engineCallsADownloadCutShortFinished();
    void engineDownloadOutlivesItsView();
    void engineAnnouncesADownloadOfTheProgramsOwnAfterTheCall();
    void engineDropsAResponseItCannotShowUnlessAnAttachment();

    // The router, the item and the gate.
    void downloadIsSavedWhereThePromptSays_data();
    void downloadIsSavedWhereThePromptSays();
    void downloadReachesOnlyThePaneThatStartedIt();
    void promptOffersOnlyACleanNameInTheDownloadsFolder_data();
    void promptOffersOnlyACleanNameInTheDownloadsFolder();
    void promptOpensInTheFolderChosenLast();
    void sameNamesAreNumberedAndEveryFileKept();
    void finishedDownloadReplacesOnlyTheFileAgreedTo_data();
    void finishedDownloadReplacesOnlyTheFileAgreedTo();
    void retryAfterARedirectFinishesInItsOwnRow();
    void cancelledRetryNeverTakesTheNextDownload();
    void retryOfAnAddressNowMissingFailsWithTheServersWord();
    void scriptDownloadsWaitForTheUser();
    void downloadOfAPageNoLongerShownIsOffered_data();
    void downloadOfAPageNoLongerShownIsOffered();
    void downloadWithoutItsPaneIsDropped_data();
    void downloadWithoutItsPaneIsDropped();

    // The Downloads window's rows over real downloads.
    void downloadFinishesWithTheSameBytes();
    void cancelLeavesNothingAndRetryFinishes();
    void brokenOffDownloadFailsAndRetryGoesOnInItsRow();
    void brokenOffDownloadIsNotResumedAndRetriesInItsRow_data();
    void brokenOffDownloadIsNotResumedAndRetriesInItsRow();
    void exitWhileDownloadingAsksAndNoKeepsItRunning();
    void releasedViewLeavesItsDownloadRunning_data();
    void releasedViewLeavesItsDownloadRunning();
    void sessionEndCancelsRunningDownloadsAndLeavesNoFiles();

private:
    void settle(WebKitWebView* view);
    QString address(const QString& path) const { return server.url(path).toString(); }
    DownloadRow* startDownload(const QString& savePath);
    // A view on the bare web context, in a window of its own.
    WebKitWebView* bareView();

    QTemporaryDir profileDir;
    QTemporaryDir bareProfileDir;
    // The user's download folder (XDG_DOWNLOAD_DIR), and the settings folder naming it.
    QTemporaryDir downloadsDir;
    QTemporaryDir configDir;
    PrivateSessionBus bus;
    std::unique_ptr<WebContext> context;
    WebKitWebContext* bare = nullptr;
    RecordingServer server;
    SlowFileServer files;
    ScriptedPrompts prompts;
    FakeShell shell;
    GtkWidget* window = nullptr;
    GtkWidget* bareWindow = nullptr;
    WebKitPane* pane = nullptr;
    std::unique_ptr<DownloadsWindow> downloads;
};

void tst_WebKitDownloads::initTestCase()
{
    QVERIFY(profileDir.isValid() && bareProfileDir.isValid());
    QVERIFY(downloadsDir.isValid() && configDir.isValid());
    QVERIFY(writeFile(configDir.filePath("user-dirs.dirs"),
                      "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloadsDir.path()) + "\"\n"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
             downloadsDir.path());
    bus.startForThisProcess();
    context = std::make_unique<WebContext>(profileDir.path());
    bare = newContext(bareProfileDir.path());
    QVERIFY(server.listen());
    QVERIFY(files.listen());
    files.body.resize(4 * 1024 * 1024);
    QRandomGenerator(1309).fillRange(reinterpret_cast<quint32*>(files.body.data()),
                                     files.body.size() / 4);
    server.setPage("/page", "<html><body>a page</body></html>");
    server.setResponse("/file.bin",
                       attachment("attachment; filename=\"../sub/file.bin\"", kDownloadBody));
}

void tst_WebKitDownloads::cleanupTestCase()
{
    g_clear_object(&bare);
    context.reset();
}

void tst_WebKitDownloads::init()
{
    prompts = ScriptedPrompts();
    shell = FakeShell();
    files.failing = false;
    server.clearRequests();
    for (const QString& name : filesIn(downloadsDir.path()))
        QFile::remove(downloadsDir.filePath(name));
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    pane = new WebKitPane(context.get(), &prompts);
    gtk_container_add(GTK_CONTAINER(window), pane->widget());
    downloads = std::make_unique<DownloadsWindow>(shell);
    connect(pane, &BrowserPane::downloadAccepted, downloads.get(), &DownloadsWindow::addDownload);
    gtk_widget_show(window);
    QTRY_VERIFY(gtk_widget_get_mapped(GTK_WIDGET(pane->view())));
}

void tst_WebKitDownloads::cleanup()
{
    downloads.reset();
    delete pane;
    pane = nullptr;
    gtk_widget_destroy(window);
    if (bareWindow)
        gtk_widget_destroy(std::exchange(bareWindow, nullptr));
}

// A round trip through the web process: whatever a call before it set going has shown up.
void tst_WebKitDownloads::settle(WebKitWebView* view)
{
    QVERIFY(evaluateJavaScriptSync(view, QStringLiteral("1"), kWait));
}

WebKitWebView* tst_WebKitDownloads::bareView()
{
    bareWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(bare));
    gtk_container_add(GTK_CONTAINER(bareWindow), GTK_WIDGET(view));
    gtk_widget_show_all(bareWindow);
    return view;
}

DownloadRow* tst_WebKitDownloads::startDownload(const QString& savePath)
{
    prompts.savePath = savePath;
    const qsizetype before = downloads->rows().size();
    pane->load(files.url());
    if (!QTest::qWaitFor([&] { return downloads->rows().size() > before; }, kWait))
        return nullptr;
    return downloads->rows().first();
}

// While a download runs, the engine keeps an empty file under the destination and writes
// beside it, under the same name with ".wkdownload"; a cancel removes both.
void tst_WebKitDownloads::engineWritesBesideAPlaceholderAndRemovesBothOnCancel()
{
    const QString destination = downloadsDir.filePath("engine.bin");
    WebKitWebView* view = bareView();
    DownloadWatch watch(bare);
    FixedDestination answer(bare, destination);
    webkit_web_view_load_uri(view, files.url().toEncoded().constData());
    QTRY_VERIFY_WITH_TIMEOUT(
        watch.size() == 1 && webkit_download_get_received_data_length(watch.download(0)) > 0,
        kWait);
    QCOMPARE(filesIn(downloadsDir.path()), QStringList({"engine.bin", "engine.bin.wkdownload"}));
    QCOMPARE(QFileInfo(destination).size(), 0);
    webkit_download_cancel(watch.download(0));
    QTRY_COMPARE(watch.end(0), QStringLiteral("cancelled"));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
}

// With overwriting refused, a destination that exists fails the download, and the engine
// then deletes the file that was there: every destination the program gives is a fresh
// name of its own.
void tst_WebKitDownloads::engineRefusesAnExistingDestinationAndDeletesIt()
{
    const QString destination = downloadsDir.filePath("taken.bin");
    QVERIFY(writeFile(destination, "the user's file"));
    WebKitWebView* view = bareView();
    DownloadWatch watch(bare);
    FixedDestination answer(bare, destination);
    webkit_web_view_load_uri(view, server.url("/file.bin").toEncoded().constData());
    QTRY_VERIFY_WITH_TIMEOUT(watch.size() == 1 && !watch.end(0).isEmpty(), kWait);
    QVERIFY2(watch.end(0).startsWith("failed: ") && watch.end(0).contains("exists"),
             qPrintable(watch.end(0)));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
}

// The connection breaks off halfway through a body whose length was announced: the engine
// reports the download finished, with half the file.
void tst_WebKitDownloads::engineCallsADownloadCutShortFinished()
{
    const QString destination = downloadsDir.filePath("short.bin");
    files.failing = true;
    WebKitWebView* view = bareView();
    DownloadWatch watch(bare);
    FixedDestination answer(bare, destination);
    webkit_web_view_load_uri(view, files.url().toEncoded().constData());
    QTRY_VERIFY_WITH_TIMEOUT(watch.size() == 1 && !watch.end(0).isEmpty(), kWait);
    QCOMPARE(watch.end(0), QStringLiteral("finished"));
    QCOMPARE(QFileInfo(destination).size(), files.body.size() / 2);
    QCOMPARE(qint64(webkit_uri_response_get_content_length(
                 webkit_download_get_response(watch.download(0)))),
             files.body.size());
}

// The view that started a download is destroyed while it runs: the download goes on to its
// end, and no longer names a view.
void tst_WebKitDownloads::engineDownloadOutlivesItsView()
{
    const QString destination = downloadsDir.filePath("outlives.bin");
    WebKitWebView* view = bareView();
    DownloadWatch watch(bare);
    FixedDestination answer(bare, destination);
    webkit_web_view_load_uri(view, files.url().toEncoded().constData());
    QTRY_VERIFY_WITH_TIMEOUT(
        watch.size() == 1 && webkit_download_get_received_data_length(watch.download(0)) > 0,
        kWait);
    QCOMPARE(webkit_download_get_web_view(watch.download(0)), view);
    gtk_widget_destroy(std::exchange(bareWindow, nullptr));
    QCOMPARE(webkit_download_get_web_view(watch.download(0)), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(watch.end(0), QStringLiteral("finished"), kWait);
    QCOMPARE(sha256(readFile(destination)), sha256(files.body));
}

// A download the program starts itself is the object the call gives back, announced only
// after the call: a mark set on it at once is there when the router hears of it.
void tst_WebKitDownloads::engineAnnouncesADownloadOfTheProgramsOwnAfterTheCall()
{
    DownloadWatch watch(bare);
    WebKitDownload* download =
        webkit_web_context_download_uri(bare, server.url("/file.bin").toEncoded().constData());
    QCOMPARE(watch.size(), 0);
    webkit_download_cancel(download);
    QTRY_COMPARE_WITH_TIMEOUT(watch.size(), 1, kWait);
    QCOMPARE(watch.download(0), download);
    QTRY_COMPARE(watch.end(0), QStringLiteral("cancelled"));
    g_object_unref(download);
}

// A response the view cannot show and the server does not call an attachment: left to the
// engine, nothing downloads and nothing shows. The pane's policy makes it a download.
void tst_WebKitDownloads::engineDropsAResponseItCannotShowUnlessAnAttachment()
{
    server.setResponse("/plain.bin", attachment(QByteArray()));
    WebKitWebView* view = bareView();
    DownloadWatch watch(bare);
    bool failed = false;
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                    gpointer failed) -> gboolean {
                         *static_cast<bool*>(failed) = true;
                         return TRUE;
                     }),
                     &failed);
    webkit_web_view_load_uri(view, server.url("/plain.bin").toEncoded().constData());
    QTRY_VERIFY_WITH_TIMEOUT(failed, kWait);
    settle(view);
    QCOMPARE(watch.size(), 0);
    g_signal_handlers_disconnect_by_data(view, &failed);

    // The pane's answer.
    FixedDestination answer(bare, downloadsDir.filePath("plain.bin"));
    g_signal_connect(view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) -> gboolean {
                         return DownloadRouter::decideResponse(decision, type);
                     }),
                     nullptr);
    webkit_web_view_load_uri(view, server.url("/plain.bin").toEncoded().constData());
    QTRY_COMPARE_WITH_TIMEOUT(watch.size(), 1, kWait);
    QTRY_COMPARE(watch.end(0), QStringLiteral("finished"));
    QCOMPARE(readFile(downloadsDir.filePath("plain.bin")), kDownloadBody);
}

void tst_WebKitDownloads::downloadIsSavedWhereThePromptSays_data()
{
    QTest::addColumn<bool>("handlerCancels");
    QTest::addColumn<bool>("promptAnswers");
    QTest::addColumn<bool>("replacesAFile");
    QTest::newRow("saved") << false << true << false;
    // The prompt asked before overwriting (tst_dialogprompts): that very file is replaced.
    QTest::newRow("user agreed to replace a file") << false << true << true;
    QTest::newRow("prompt cancels") << false << false << false;
    QTest::newRow("downloadRequested handler cancels") << true << true << false;
}

void tst_WebKitDownloads::downloadIsSavedWhereThePromptSays()
{
    QFETCH(bool, handlerCancels);
    QFETCH(bool, promptAnswers);
    QFETCH(bool, replacesAFile);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString target = downloadsDir.filePath(name + ".bin");
    if (replacesAFile)
        QVERIFY(writeFile(target, "the old file"));
    prompts.savePath = promptAnswers ? target : QString();
    int requested = 0;
    connect(pane, &BrowserPane::downloadRequested, this,
            [&requested, handlerCancels](PaneDecision& decision) {
                ++requested;
                if (handlerCancels)
                    decision.cancel();
            });
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QSignalSpy loadFinished(pane, &BrowserPane::loadFinished);
    QSignalSpy documentLoaded(pane, &BrowserPane::documentLoaded);
    DownloadWatch watch(context->context());

    pane->load(server.url("/file.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(watch.size() == 1 && (requested == 1 || !announced.isEmpty()), kWait);
    QCOMPARE(requested, 1);
    // The load became the download: it ends, and no document is shown.
    QTRY_COMPARE_WITH_TIMEOUT(loadFinished.size(), 1, kWait);
    QCOMPARE(documentLoaded.size(), 0);
    QVERIFY(!pane->hasDocument());
    if (handlerCancels || !promptAnswers) {
        QTRY_COMPARE(watch.end(0), QStringLiteral("cancelled"));
        QCOMPARE(prompts.suggestedPaths.size(), handlerCancels ? 0 : 1);
        QCOMPARE(announced.size(), 0);
        QCOMPARE(filesIn(downloadsDir.path()), QStringList());
        return;
    }
    QCOMPARE(prompts.suggestedPaths, QStringList{downloadsDir.filePath("file.bin")});
    QTRY_COMPARE(announced.size(), 1);
    DownloadItem* item = accepted(announced).first();
    QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Finished, kWait);
    QCOMPARE(item->filePath(), target);
    QCOMPARE(readFile(target), kDownloadBody);
    QCOMPARE(filesIn(downloadsDir.path()), QStringList{name + ".bin"});
}

void tst_WebKitDownloads::downloadReachesOnlyThePaneThatStartedIt()
{
    WebKitPane other(context.get(), &prompts);
    GtkWidget* otherWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(otherWindow), other.widget());
    gtk_widget_show(otherWindow);
    int mine = 0;
    int others = 0;
    connect(pane, &BrowserPane::downloadRequested, this, [&mine](PaneDecision&) { ++mine; });
    connect(&other, &BrowserPane::downloadRequested, this, [&others](PaneDecision&) { ++others; });
    QSignalSpy announced(&other, &BrowserPane::downloadAccepted);
    prompts.savePath = downloadsDir.filePath("other.bin");

    other.load(server.url("/file.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    QTRY_COMPARE(readFile(prompts.savePath), kDownloadBody);
    QCOMPARE(others, 1);
    QCOMPARE(mine, 0);
    QCOMPARE(prompts.parents, QList<GtkWindow*>{GTK_WINDOW(otherWindow)});
    gtk_widget_destroy(otherWindow);
}

void tst_WebKitDownloads::promptOffersOnlyACleanNameInTheDownloadsFolder_data()
{
    // How the name is suggested: a Content-Disposition header, or a link's download
    // attribute (empty: the link's address names the file).
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QByteArray>("linkDownload");
    QTest::addColumn<QString>("offered");
    const auto header = [](const char* tag, const QByteArray& value, const QString& offered) {
        QTest::newRow(tag) << value << QByteArray() << offered;
    };
    const auto link = [](const char* tag, const QByteArray& value, const QString& offered) {
        QTest::newRow(tag) << QByteArray() << value << offered;
    };
    header("up into autostart", "attachment; filename=\"../.config/autostart/x.desktop\"",
           "x.desktop");
    header("absolute", "attachment; filename=\"/etc/cron.d/evil\"", "evil");
    header("parent folder", "attachment; filename=\"..\"", "download");
    header("hidden file", "attachment; filename=\".bashrc\"", "bashrc");
    // The engine makes each backslash "_" itself.
    header("backslashes", "attachment; filename=\"a\\\\b\\\\c.txt\"", "a_b_c.txt");
    header("percent-encoded separators", "attachment; filename*=UTF-8''..%2F..%2Fstar.txt",
           "star.txt");
    // The engine takes the plain form as it is: no separator, and nothing hidden.
    header("percent-encoded in the plain form", "attachment; filename=\"%2E%2E%2Fenc.txt\"",
           "%2E%2E%2Fenc.txt");
    header("right-to-left override", "attachment; filename*=UTF-8''evil%E2%80%AEfdp.exe",
           "evil_fdp.exe");
    header("unicode", "attachment; filename*=UTF-8''%D0%BE%D1%82%D1%87%D1%91%D1%82.pdf",
           QString::fromUtf8("отчёт.pdf"));
    header("no name: the address names it", QByteArray(), "named-by-address.csv");
    link("link: up and out", "../../up/evil.sh", "evil.sh");
    link("link: hidden file", ".profile", "profile");
    link("link: absolute", "/root/.ssh/authorized_keys", "authorized_keys");
}

// Whatever the server or page names, the prompt opens in the downloads folder with a clean
// base name, and nothing is written anywhere before the user answers.
void tst_WebKitDownloads::promptOffersOnlyACleanNameInTheDownloadsFolder()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QByteArray, linkDownload);
    QFETCH(QString, offered);
    DownloadWatch watch(context->context());
    if (linkDownload.isNull()) {
        server.setResponse("/offered/named-by-address.csv", attachment(disposition));
        pane->load(server.url("/offered/named-by-address.csv"));
    } else {
        server.setResponse("/offered/plain", attachment(QByteArray()));
        server.setPage("/offered/link",
                       "<html><body><a id=\"a\" href=\"/offered/plain\" download=\""
                           + linkDownload + "\">x</a><script>document.getElementById('a')"
                                            ".click();</script></body></html>");
        pane->load(server.url("/offered/link"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(prompts.suggestedPaths.size(), 1, kWait);
    QCOMPARE(prompts.suggestedPaths.first(), downloadsDir.filePath(offered));
    QTRY_COMPARE(watch.end(0), QStringLiteral("cancelled"));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
}

// The folder the user saved in last is where the next prompt opens, never the server's.
void tst_WebKitDownloads::promptOpensInTheFolderChosenLast()
{
    server.setResponse("/chosen.bin", attachment("attachment; filename=\"../../chosen.bin\""));
    QTemporaryDir elsewhere;
    prompts.savePath = elsewhere.filePath("kept.bin");
    pane->load(server.url("/chosen.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(prompts.savePath), kDownloadBody, kWait);

    // Back to the downloads folder, for the tests after this one.
    prompts.savePath = downloadsDir.filePath("chosen.bin");
    pane->load(server.url("/chosen.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(readFile(prompts.savePath), kDownloadBody, kWait);
    QCOMPARE(prompts.suggestedPaths,
             QStringList({downloadsDir.filePath("chosen.bin"), elsewhere.filePath("chosen.bin")}));
}

// A name on disk or held by a running download is offered numbered; two downloads given
// the same name both end as files, the later one under the next free number.
void tst_WebKitDownloads::sameNamesAreNumberedAndEveryFileKept()
{
    const QByteArray slowBody = longBody("the slow one, finished last");
    server.setResponse("/report-slow",
                       heldAttachment("attachment; filename=\"report.pdf\"", slowBody));
    server.setResponse("/report-fast", attachment("attachment; filename=\"report.pdf\""));
    QVERIFY(writeFile(downloadsDir.filePath("report.pdf"), "there before"));
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);

    prompts.savePath = downloadsDir.filePath("report (1).pdf");
    pane->load(server.url("/report-slow"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    DownloadItem* slow = accepted(announced).at(0);
    QCOMPARE(slow->state(), DownloadItem::State::Running);

    // The user types the name the running download has.
    pane->load(server.url("/report-fast"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 2, kWait);
    DownloadItem* fast = accepted(announced).at(1);
    QTRY_COMPARE(fast->state(), DownloadItem::State::Finished);
    QCOMPARE(prompts.suggestedPaths, QStringList({downloadsDir.filePath("report (1).pdf"),
                                                  downloadsDir.filePath("report (2).pdf")}));
    QCOMPARE(fast->filePath(), downloadsDir.filePath("report (1).pdf"));

    server.releaseHeldBodies();
    QTRY_COMPARE(slow->state(), DownloadItem::State::Finished);
    QCOMPARE(slow->filePath(), downloadsDir.filePath("report (1) (1).pdf"));
    QCOMPARE(readFile(downloadsDir.filePath("report.pdf")), QByteArray("there before"));
    QCOMPARE(readFile(downloadsDir.filePath("report (1).pdf")), kDownloadBody);
    QCOMPARE(readFile(slow->filePath()), slowBody);
    QCOMPARE(filesIn(downloadsDir.path()),
             QStringList({"report (1) (1).pdf", "report (1).pdf", "report.pdf"}));
}

void tst_WebKitDownloads::finishedDownloadReplacesOnlyTheFileAgreedTo_data()
{
    // What is at the chosen name when the user answers, what comes there while the download
    // runs, and the names the download must keep its hands off.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("takes");
    QTest::newRow("a file saved under the name meanwhile")
        << QString() << "new file" << QStringList() << "kept (1).bin";
    QTest::newRow("the file agreed to was replaced meanwhile")
        << "old file"
        << "new file" << QStringList() << "kept (1).bin";
    QTest::newRow("the file agreed to, unchanged")
        << "old file" << QString() << QStringList() << "kept.bin";
    // The engine deletes a destination that exists: the partial name skips such files.
    QTest::newRow("a file under the partial name")
        << QString() << QString() << QStringList({"kept.bin.part"}) << "kept.bin";
    QTest::newRow("a file under the engine's partial name")
        << QString() << QString() << QStringList({"kept.bin.part.wkdownload"}) << "kept.bin";
}

void tst_WebKitDownloads::finishedDownloadReplacesOnlyTheFileAgreedTo()
{
    QFETCH(QString, before);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, others);
    QFETCH(QString, takes);
    const QString target = downloadsDir.filePath("kept.bin");
    if (!before.isNull())
        QVERIFY(writeFile(target, before.toUtf8()));
    for (const QString& other : others)
        QVERIFY(writeFile(downloadsDir.filePath(other), "someone else's"));
    const QByteArray body = longBody("kept");
    server.setResponse("/kept.bin", heldAttachment("attachment; filename=\"kept.bin\"", body));
    prompts.savePath = target;
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    pane->load(server.url("/kept.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    DownloadItem* item = accepted(announced).first();
    const auto partial = static_cast<EngineDownload*>(item)->partialPath();
    QVERIFY2(!others.contains(QFileInfo(partial).fileName()), qPrintable(partial));
    if (!meanwhile.isNull()) {
        QFile::remove(target);
        QVERIFY(writeFile(target, meanwhile.toUtf8()));
    }

    server.releaseHeldBodies();
    QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Finished, kWait);
    QCOMPARE(item->filePath(), downloadsDir.filePath(takes));
    QCOMPARE(readFile(item->filePath()), body);
    if (!meanwhile.isNull())
        QCOMPARE(readFile(target), meanwhile.toUtf8());
    for (const QString& other : others)
        QCOMPARE(readFile(downloadsDir.filePath(other)), QByteArray("someone else's"));
    QStringList expected = others;
    expected << "kept.bin";
    if (takes != "kept.bin")
        expected << takes;
    expected.sort();
    QCOMPARE(filesIn(downloadsDir.path()), expected);
}

// The download's address redirects when it is fetched again (a mirror, a signed address):
// the retried download still finds its row, asks nothing, and leaves alone a file saved
// under its name since.
void tst_WebKitDownloads::retryAfterARedirectFinishesInItsOwnRow()
{
    server.setResponse("/mirror.bin",
                       heldAttachment("attachment; filename=\"mirror.bin\"", longBody("mirror")));
    const QString target = downloadsDir.filePath("mirror.bin");
    prompts.savePath = target;
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    pane->load(server.url("/mirror.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    DownloadItem* item = accepted(announced).first();
    item->cancel();
    QTRY_COMPARE(item->state(), DownloadItem::State::Cancelled);
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());

    QVERIFY(writeFile(target, "saved here since"));
    server.setResponse("/mirror.bin", {302, "text/plain", "", {{"Location", "/mirror-2.bin"}}, 0});
    server.setResponse("/mirror-2.bin", attachment("attachment; filename=\"mirror.bin\""));
    item->retry();
    QCOMPARE(item->state(), DownloadItem::State::Running);
    QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Finished, kWait);
    QCOMPARE(server.requestsFor("/mirror-2.bin").size(), 1);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(item->filePath(), downloadsDir.filePath("mirror (1).bin"));
    QCOMPARE(readFile(item->filePath()), kDownloadBody);
    QCOMPARE(readFile(target), QByteArray("saved here since"));
}

// A retry cancelled before the server answered: the row stays cancelled, the engine's
// download is cancelled without a word, and the next download of that address is a new
// one, asked for.
void tst_WebKitDownloads::cancelledRetryNeverTakesTheNextDownload()
{
    server.setResponse("/again.bin",
                       heldAttachment("attachment; filename=\"again.bin\"", longBody("again")));
    prompts.savePath = downloadsDir.filePath("again.bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);
    pane->load(server.url("/again.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    DownloadItem* first = accepted(announced).first();
    first->cancel();
    QTRY_COMPARE(first->state(), DownloadItem::State::Cancelled);

    server.setResponse("/again.bin", attachment("attachment; filename=\"again.bin\""));
    DownloadWatch watch(context->context());
    first->retry();
    first->cancel();
    QCOMPARE(first->state(), DownloadItem::State::Cancelled);
    QTRY_COMPARE_WITH_TIMEOUT(watch.size(), 1, kWait);
    QTRY_COMPARE(watch.end(0), QStringLiteral("cancelled"));
    settle(pane->view());
    QCOMPARE(first->state(), DownloadItem::State::Cancelled);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(refused.size(), 0);

    pane->load(server.url("/again.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 2, kWait);
    QCOMPARE(prompts.suggestedPaths.size(), 2);
    DownloadItem* second = accepted(announced).at(1);
    QTRY_COMPARE(second->state(), DownloadItem::State::Finished);
    QCOMPARE(readFile(downloadsDir.filePath("again.bin")), kDownloadBody);
    QCOMPARE(first->state(), DownloadItem::State::Cancelled);
}

// Fetched again, the address answers with an error page: the row fails with the server's
// word, and no file takes the download's name.
void tst_WebKitDownloads::retryOfAnAddressNowMissingFailsWithTheServersWord()
{
    server.setResponse("/gone.bin",
                       heldAttachment("attachment; filename=\"gone.bin\"", longBody("gone")));
    prompts.savePath = downloadsDir.filePath("gone.bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    pane->load(server.url("/gone.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    DownloadItem* item = accepted(announced).first();
    item->cancel();
    QTRY_COMPARE(item->state(), DownloadItem::State::Cancelled);

    server.setResponse("/gone.bin", {404, "text/html", "<html>no such file</html>", {}, 0});
    item->retry();
    QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Failed, kWait);
    QCOMPARE(item->failureReason(), QStringLiteral("The server answered 404 Not Found."));
    settle(pane->view());
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
}

// A page that starts downloads by itself, four at a time, gets one save prompt; a click or a
// key in its view lets one more through, and the rest are dropped with a word.
void tst_WebKitDownloads::scriptDownloadsWaitForTheUser()
{
    server.setPage("/downloads-by-script",
                   "<html><body style=\"margin:0\"><div style=\"width:100vw;height:100vh\">"
                   "</div><script>var n = 0; function burst() { var left = 4;"
                   " var timer = setInterval(function () {"
                   " var a = document.createElement('a'); a.href = '/file.bin?' + n++;"
                   " a.download = 'f.bin'; document.body.appendChild(a); a.click();"
                   " if (--left == 0) clearInterval(timer); }, 50); } burst();"
                   "</script></body></html>");
    DownloadWatch watch(context->context());
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);
    const auto ended = [&watch] {
        return std::count_if(watch.entries.cbegin(), watch.entries.cend(),
                             [](const auto& entry) { return !entry->end.isEmpty(); });
    };
    const auto burst = [&](int prompted) {
        const qsizetype until = watch.size() + 4;
        QVERIFY(evaluateJavaScriptSync(pane->view(), QStringLiteral("burst()"), kWait));
        QTRY_COMPARE_WITH_TIMEOUT(ended(), until, kWait);
        QCOMPARE(watch.size(), until);
        QCOMPARE(prompts.suggestedPaths.size(), prompted);
        QCOMPARE(refused.size(), watch.size() - prompted);
    };

    pane->load(server.url("/downloads-by-script"));
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 4, kWait);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(refused.size(), 3);
    // The status bar's words, the same as the Qt pane's.
    for (const QList<QVariant>& arguments : std::as_const(refused))
        QCOMPARE(arguments.at(0).toString(),
                 QStringLiteral("A download the page started by itself was blocked. Click the "
                                "page or press a key in it to allow the next one."));
    QVERIFY2(refused.first().at(0).toString().contains("blocked"),
             qPrintable(refused.first().at(0).toString()));
    burst(1);
    if (QTest::currentTestFailed())
        return;

    GtkWidget* page = GTK_WIDGET(pane->view());
    viewinput::click(page, 200, 200);
    burst(2);
    if (QTest::currentTestFailed())
        return;
    viewinput::key(page, GDK_KEY_a);
    burst(3);
    if (QTest::currentTestFailed())
        return;
    // Keys held along the way are no action of the user's.
    viewinput::key(page, GDK_KEY_Shift_L);
    burst(3);
    if (QTest::currentTestFailed())
        return;
    // Nor is a key held down, which GTK repeats as presses without releases.
    const auto press = [page](GdkEventType type) {
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(page)),
                                          GDK_KEY_b, &keys, &count);
        GdkEvent* event = viewinput::newEvent(page, type);
        event->key.keyval = GDK_KEY_b;
        event->key.hardware_keycode = count > 0 ? guint16(keys[0].keycode) : 0;
        event->key.time = GDK_CURRENT_TIME;
        g_free(keys);
        viewinput::deliver(page, event);
    };
    press(GDK_KEY_PRESS);
    burst(4);
    if (QTest::currentTestFailed())
        return;
    press(GDK_KEY_PRESS);
    burst(4);
    if (QTest::currentTestFailed())
        return;
    press(GDK_KEY_RELEASE);
    viewinput::key(page, GDK_KEY_b);
    burst(5);
    if (QTest::currentTestFailed())
        return;
}

void tst_WebKitDownloads::downloadOfAPageNoLongerShownIsOffered_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Back, then a link") << "Back, then a link";
    QTest::newRow("new windows") << "new windows";
}

// A page asks for a download by itself (a link to save) and the server answers only after
// the pane shows another page: the view that asked is still the pane's, and the download is
// offered as any other.
void tst_WebKitDownloads::downloadOfAPageNoLongerShownIsOffered()
{
    QFETCH(QString, how);
    const auto fullPageLink = [](const QByteArray& target, const QByteArray& more = {}) {
        return "<html><body style=\"margin:0\"><a href=\"" + target
               + "\" target=\"_blank\" style=\"display:block;width:100vw;height:100vh\">"
                 "window</a>"
               + more + "</body></html>";
    };
    CannedResponse late = attachment("attachment; filename=\"late.bin\"");
    late.holdAnswer = true;
    server.setResponse("/late-save.bin", late);
    server.setPage("/saves-late",
                   fullPageLink("/popup-target",
                                "<a id=\"save\" href=\"/late-save.bin\" download></a><script>"
                                "document.getElementById('save').click();</script>"));
    server.setPage("/popup-target", fullPageLink("/popup-target-2"));
    server.setPage("/popup-target-2", "<html><body>the last window</body></html>");
    server.setPage("/opens-saves-late", fullPageLink("/saves-late"));
    server.setPage("/second", "<html><body>second page</body></html>");
    prompts.savePath = downloadsDir.filePath(
        QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);
    const auto show = [this](const QString& path) {
        QSignalSpy loaded(pane, &BrowserPane::documentLoaded);
        pane->load(server.url(path));
        return loaded.wait(kWait);
    };
    // The user's click on the page's link: a new window, which opens in place of its opener.
    const auto openWindow = [this](const QString& path) {
        for (int clicks = 0; pane->url() != server.url(path) && clicks < 20; ++clicks) {
            viewinput::click(GTK_WIDGET(pane->view()), 200, 200);
            if (QTest::qWaitFor([&] { return pane->url() == server.url(path); }, 300))
                break;
        }
        return QTest::qWaitFor([&] { return pane->hasDocument() && !pane->isLoading(); }, kWait)
               && pane->url() == server.url(path);
    };

    if (how == "Back, then a link") {
        QVERIFY(show("/opens-saves-late"));
        QVERIFY(openWindow("/saves-late"));
    } else {
        QVERIFY(show("/saves-late"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/late-save.bin").size(), 1, kWait);

    if (how == "Back, then a link") {
        pane->GoBack();
        QTRY_COMPARE_WITH_TIMEOUT(pane->url(), server.url("/opens-saves-late"), kWait);
        QVERIFY(show("/second"));
    } else {
        QVERIFY(openWindow("/popup-target"));
        QVERIFY(openWindow("/popup-target-2"));
    }
    QCOMPARE(announced.size(), 0);
    server.releaseHeldBodies();
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    QCOMPARE(prompts.suggestedPaths, QStringList{downloadsDir.filePath("late.bin")});
    QTRY_COMPARE_WITH_TIMEOUT(readFile(prompts.savePath), kDownloadBody, kWait);
    QCOMPARE(refused.size(), 0);
}

void tst_WebKitDownloads::downloadWithoutItsPaneIsDropped_data()
{
    QTest::addColumn<QString>("how");
    // The pane let go of its view before the server answered.
    QTest::newRow("view released") << "released";
    // The pane itself went before the server answered: the download answers late, to no one.
    QTest::newRow("pane deleted") << "deleted";
    // A view on the web context that no pane holds.
    QTest::newRow("view of no pane") << "no pane";
}

// Dropped without a prompt, and nothing is written; the pane that let go of its view says so.
void tst_WebKitDownloads::downloadWithoutItsPaneIsDropped()
{
    QFETCH(QString, how);
    CannedResponse late = attachment("attachment; filename=\"late.bin\"");
    late.delayMs = 1000;
    server.setResponse("/late.bin", late);
    server.setPage("/late-link",
                   "<html><body><a id=\"a\" href=\"/late.bin\" download>x</a>"
                   "<script>document.getElementById('a').click();</script>"
                   "</body></html>");
    DownloadWatch watch(context->context());
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);
    GtkWidget* strayWindow = nullptr;
    if (how == "released" || how == "deleted") {
        pane->load(server.url("/late-link"));
        // Announced with its view, before the server answers.
        QTRY_COMPARE_WITH_TIMEOUT(watch.size(), 1, kWait);
        QVERIFY(watch.end(0).isEmpty());
        if (how == "released") {
            pane->release();
        } else {
            delete std::exchange(pane, nullptr);
        }
    } else {
        strayWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        WebKitWebView* stray = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context->context()));
        gtk_container_add(GTK_CONTAINER(strayWindow), GTK_WIDGET(stray));
        gtk_widget_show_all(strayWindow);
        webkit_web_view_load_uri(stray, server.url("/late-link").toEncoded().constData());
    }
    QTRY_VERIFY_WITH_TIMEOUT(watch.size() == 1 && !watch.end(0).isEmpty(), kWait);
    QCOMPARE(watch.end(0), QStringLiteral("cancelled"));
    QVERIFY(prompts.suggestedPaths.isEmpty());
    QCOMPARE(refused.size(), how == "released" ? 1 : 0);
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
    if (strayWindow)
        gtk_widget_destroy(strayWindow);
}

void tst_WebKitDownloads::downloadFinishesWithTheSameBytes()
{
    const QString target = downloadsDir.filePath("finished.bin");
    DownloadRow* row = startDownload(target);
    QVERIFY(row);
    QVERIFY(downloads->isVisible());
    QCOMPARE(QString::fromUtf8(gtk_label_get_text(GTK_LABEL(row->name))),
             QStringLiteral("finished.bin"));
    QList<qint64> seen;
    connect(row->item(), &DownloadItem::changed, this,
            [&seen, row] { seen << row->item()->receivedBytes(); });
    QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
    QVERIFY2(std::any_of(seen.cbegin(), seen.cend(),
                         [this](qint64 n) { return n > 0 && n < files.body.size(); }),
             "no progress was reported along the way");
    QCOMPARE(row->item()->totalBytes(), files.body.size());
    QCOMPARE(sha256(readFile(target)), sha256(files.body));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList{"finished.bin"});
    gtk_button_clicked(GTK_BUTTON(row->openButton));
    QCOMPARE(shell.opened, QStringList{target});
}

void tst_WebKitDownloads::cancelLeavesNothingAndRetryFinishes()
{
    const QString target = downloadsDir.filePath("cancelled.bin");
    DownloadRow* row = startDownload(target);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->item()->receivedBytes() > 0, kWait);
    QVERIFY(row->item()->state() == DownloadItem::State::Running);
    // While it runs, the bytes go beside the engine's placeholder under our partial name.
    QCOMPARE(filesIn(downloadsDir.path()),
             QStringList({"cancelled.bin.part", "cancelled.bin.part.wkdownload"}));
    // Twice, as an impatient user does, and the session's end after that.
    gtk_button_clicked(GTK_BUTTON(row->cancelButton));
    row->item()->cancel();
    downloads->cancelAll();
    QTRY_COMPARE(row->item()->state(), DownloadItem::State::Cancelled);
    settle(pane->view());
    QCOMPARE(QString::fromUtf8(gtk_label_get_text(GTK_LABEL(row->sizeText))),
             QStringLiteral("Cancelled"));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());

    // Retry, as after a failure: the same place, without asking again.
    prompts.savePath.clear();
    const int requestsBefore = files.requests;
    QVERIFY(gtk_widget_get_visible(row->retryButton));
    gtk_button_clicked(GTK_BUTTON(row->retryButton));
    QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
    QVERIFY(files.requests > requestsBefore);
    QCOMPARE(downloads->rows().size(), 1);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(sha256(readFile(target)), sha256(files.body));
}

// The connection breaks off halfway: the row fails with a reason and keeps nothing, Exit
// has nothing to ask about, and Retry goes on in the same row, where Cancel and Retry work
// again until the file arrives whole.
void tst_WebKitDownloads::brokenOffDownloadFailsAndRetryGoesOnInItsRow()
{
    const QString target = downloadsDir.filePath("retried.bin");
    files.failing = true;
    DownloadRow* row = startDownload(target);
    QVERIFY(row);
    QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Failed, 60000);
    const QString failed = QString::fromUtf8(gtk_label_get_text(GTK_LABEL(row->sizeText)));
    QVERIFY2(failed.startsWith("Failed: ") && failed.size() > 8, qPrintable(failed));
    QVERIFY(gtk_widget_get_visible(row->retryButton));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
    int asked = 0;
    downloads->setCancelPrompt([&asked](GtkWindow*, int) { return ++asked, false; });
    QVERIFY(downloads->mayExit(nullptr));
    QCOMPARE(asked, 0);

    files.failing = false;
    gtk_button_clicked(GTK_BUTTON(row->retryButton));
    QTRY_VERIFY_WITH_TIMEOUT(row->item()->receivedBytes() > 0, kWait);
    QCOMPARE(row->item()->state(), DownloadItem::State::Running);
    QVERIFY(!downloads->mayExit(nullptr));
    QCOMPARE(asked, 1);
    gtk_button_clicked(GTK_BUTTON(row->cancelButton));
    QTRY_COMPARE(row->item()->state(), DownloadItem::State::Cancelled);
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());

    const int requestsBefore = files.requests;
    gtk_button_clicked(GTK_BUTTON(row->retryButton));
    QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
    QVERIFY(files.requests > requestsBefore);
    QCOMPARE(downloads->rows().size(), 1);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(row->item()->filePath(), target);
    QCOMPARE(sha256(readFile(target)), sha256(files.body));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList{"retried.bin"});
}

void tst_WebKitDownloads::brokenOffDownloadIsNotResumedAndRetriesInItsRow_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("retried to its end") << false;
    QTest::newRow("retried, cancelled, retried") << true;
}

// The network breaks a download off from a server that could send the rest. WebKitGTK does
// not ask for the rest by itself: the download ends there, and its row fails and keeps
// nothing. Retry goes on in that row: no second prompt, nothing blocked as a new download,
// and its Cancel and Retry work.
void tst_WebKitDownloads::brokenOffDownloadIsNotResumedAndRetriesInItsRow()
{
    QFETCH(bool, cancelled);
    QByteArray body;
    for (int i = 0; body.size() < 200000; ++i)
        body += QByteArray::number(i) + ' ';
    const HttpHeaders resumable{{"Content-Disposition", "attachment; filename=\"resumed.bin\""},
                                {"ETag", "\"v1\""},
                                {"Accept-Ranges", "bytes"},
                                {"X-Content-Type-Options", "nosniff"}};
    CannedResponse first{200, "application/octet-stream", body, resumable};
    first.breakAfter = 60000;
    CannedResponse again{200, "application/octet-stream", body, resumable};
    // Cancelled while it runs: the rest waits until then.
    again.holdBody = cancelled;
    again.sentBeforeHold = 512;
    server.setResponses("/resumed.bin",
                        {first, again, {200, "application/octet-stream", body, resumable}});
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    prompts.savePath = downloadsDir.filePath(tag + ".bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);

    pane->load(server.url("/resumed.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, kWait);
    DownloadItem* item = accepted(announced).first();
    QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Failed, kWait);
    settle(pane->view());
    QCOMPARE(server.requestsFor("/resumed.bin").size(), 1);
    QCOMPARE(filesIn(downloadsDir.path(), tag + "*"), QStringList());

    item->retry();
    if (cancelled) {
        QTRY_VERIFY_WITH_TIMEOUT(item->receivedBytes() > 0, kWait);
        QCOMPARE(item->state(), DownloadItem::State::Running);
        item->cancel();
        QTRY_COMPARE(item->state(), DownloadItem::State::Cancelled);
        item->retry();
    }
    QTRY_COMPARE_WITH_TIMEOUT(item->state(), DownloadItem::State::Finished, kWait);
    QCOMPARE(sha256(readFile(prompts.savePath)), sha256(body));
    QCOMPARE(server.requestsFor("/resumed.bin").size(), cancelled ? 3 : 2);
    QCOMPARE(server.requestsFor("/resumed.bin").last().header("Range"), QByteArray());
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(refused.size(), 0);
    QCOMPARE(filesIn(downloadsDir.path(), tag + "*"), QStringList{tag + ".bin"});
}

void tst_WebKitDownloads::exitWhileDownloadingAsksAndNoKeepsItRunning()
{
    DownloadRow* row = startDownload(downloadsDir.filePath("kept.bin"));
    QVERIFY(row);
    int asked = 0;
    downloads->setCancelPrompt([&asked](GtkWindow*, int) { return ++asked, false; });
    QVERIFY(!downloads->mayExit(nullptr));
    QCOMPARE(asked, 1);
    QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
    QCOMPARE(sha256(readFile(downloadsDir.filePath("kept.bin"))), sha256(files.body));
}

void tst_WebKitDownloads::releasedViewLeavesItsDownloadRunning_data()
{
    QTest::addColumn<bool>("paneDeleted");
    QTest::newRow("view released") << false;
    QTest::newRow("pane deleted") << true;
}

// The engine's download outlives the view that started it: the pane lets go of its view,
// or goes itself, while the download runs, and the row goes on to the end.
void tst_WebKitDownloads::releasedViewLeavesItsDownloadRunning()
{
    QFETCH(bool, paneDeleted);
    const QString target = downloadsDir.filePath("outlived.bin");
    DownloadRow* row = startDownload(target);
    QVERIFY(row);
    QTRY_VERIFY_WITH_TIMEOUT(row->item()->receivedBytes() > 0, kWait);
    if (paneDeleted)
        delete std::exchange(pane, nullptr);
    else
        pane->release();
    QCOMPARE(row->item()->state(), DownloadItem::State::Running);
    QTRY_COMPARE_WITH_TIMEOUT(row->item()->state(), DownloadItem::State::Finished, 60000);
    QCOMPARE(sha256(readFile(target)), sha256(files.body));
    QCOMPARE(filesIn(downloadsDir.path()), QStringList{"outlived.bin"});
}

// The end of a session cancels what runs, without asking: every row ends cancelled once the
// engine has let go of its files, and no partial file is left.
void tst_WebKitDownloads::sessionEndCancelsRunningDownloadsAndLeavesNoFiles()
{
    DownloadRow* first = startDownload(downloadsDir.filePath("first.bin"));
    QVERIFY(first);
    DownloadRow* second = startDownload(downloadsDir.filePath("second.bin"));
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(second->item()->receivedBytes() > 0, kWait);
    QCOMPARE(downloads->runningCount(), 2);
    downloads->cancelAll();
    QTRY_COMPARE(downloads->runningCount(), 0);
    QCOMPARE(first->item()->state(), DownloadItem::State::Cancelled);
    QCOMPARE(second->item()->state(), DownloadItem::State::Cancelled);
    QCOMPARE(filesIn(downloadsDir.path()), QStringList());
}

CORV_GTK_TEST_MAIN(tst_WebKitDownloads)
#include "tst_webkitdownloads.moc"
