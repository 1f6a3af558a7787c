#pragma once
// What the windows' handlers rely on from a browser pane, written once and run against
// every pane: the fake in the widget lane, the WebKitGTK pane in the engine lane, so the
// fake cannot drift from the real one. QtCore and the pane interface only: no toolkit. A lane
// derives from PaneContract and supplies the driver below (making panes, and the few things that
// differ: serving pages, killing a renderer, counting print jobs). A new behaviour is one more
// slot, with a _data() table where it has cases.
#include "platform/browserpane.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <memory>

// The pane's page events in the order they came, as "signal argument".
class PaneEventLog : public QObject {
    Q_OBJECT
public:
    QStringList events;
    // What the downloadRequested handler decides.
    bool cancelDownloads = false;

    void attach(BrowserPane* pane);
    qsizetype count(const QString& name) const;
    // The position of the first event of that name, or -1.
    qsizetype indexOf(const QString& name) const;

private:
    void handleLinkHovered(const QString& url);
    void handleLoadStarted();
    void handleLoadFinished();
    void handleDownloadRequested(PaneDecision& decision);
    void handleUrlChanged(const QUrl& url);
    void handleDocumentLoaded(const QUrl& url);
};

// A request as it arrived where the pane sent it.
struct ArrivedRequest {
    QByteArray method;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The first header of that name (case-insensitive), or null.
    QByteArray header(const QByteArray& name) const;
};

class PaneContract : public QObject {
    Q_OBJECT
protected:
    // The driver. The suite owns the panes it is given.
    virtual BrowserPane* createPane() = 0;
    // A page the lane serves: "/page", "/second", "/post" (takes a post), "/slow"
    // (answers long after any test is over) and "/long" (a page whose PDF takes the engine
    // a while to make).
    virtual QString address(const QString& path) const = 0;
    // Plays what the network and the renderer do with what the pane was last asked to
    // do; the real engine needs nothing.
    virtual void serve(BrowserPane* pane) = 0;
    // Lets everything the pane has set going show up.
    virtual void settle(BrowserPane* pane) = 0;
    // The requests for one of those pages, in the order they came.
    virtual QList<ArrivedRequest> requestsArrived(const QString& path) const = 0;
    // Ends the pane's renderer as a crash would; false if it could not.
    virtual bool crashRenderer(BrowserPane* pane) = 0;
    // Print jobs the pane started (each asks the print prompt once).
    virtual int printJobsStarted(BrowserPane* pane) const = 0;
    // Prints the pane's page as when the print prompt is answered with a PDF file. The
    // engine writes it by itself; for the fake, serve() plays that.
    virtual void printToFile(BrowserPane* pane) = 0;
    // Before each test: forget what earlier tests left in the driver.
    virtual void resetDriver() {}

private Q_SLOTS:
    void init();
    void cleanup();

    void navigateLoadsWithTheEventsInOrder();
    void navigateIgnoresEmptyAndRefusesUnreadableText_data();
    void navigateIgnoresEmptyAndRefusesUnreadableText();
    void loadOpensOnlyWebAddresses();
    void historyCommandsOnAnEmptyHistoryDoNothing();
    void navigate2PostsTheFormBody_data();
    void navigate2PostsTheFormBody();
    void navigate2RefusesAddressesThatCannotTakeAPost_data();
    void navigate2RefusesAddressesThatCannotTakeAPost();
    void navigate2RefusesHeadersAFormCannotSend_data();
    void navigate2RefusesHeadersAFormCannotSend();
    void backAfterAPostReturnsToThePageBefore();
    void stopEndsALoadWithoutADocument();
    void isLoadingFromLoadStartedToLoadFinished();
    void refreshBringsThePageBackAfterACrash();
    void printNeedsADocument();
    void aPrintLastsUntilItIsOver_data();
    void aPrintLastsUntilItIsOver();

private:
    void loadPage(const QString& path);

    std::unique_ptr<BrowserPane> pane_;
    std::unique_ptr<PaneEventLog> log_;
};
