#pragma once
// The handlers of the main window (commands, site queries, page events) on fake panes and
// fake controls, wired as the window wires them, in a temporary folder that holds the
// state files and help.html. Nothing here needs a display.
#include "browsing/commands.h"
#include "browsing/pageevents.h"
#include "platform/browserpane.h"
#include "support/fakecontrols.h"
#include "support/fakepane.h"
#include "support/fakeshell.h"
#include "tools/sitequeries.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

inline const QString kTestServiceHome = QStringLiteral("http://service.test");

struct HandlersFixture {
    QTemporaryDir dir;
    QString serviceHome = kTestServiceHome;
    FakePane web;   // Web, the site browser, under tab 2
    FakePane web2;  // Web2, the service pane, under tab 1
    FakeTabStrip tabs;
    FakeAddressBox box;
    FakeFindBar siteFindBar;
    FakeFindBar serviceFindBar;
    FakeShell shell;
    // Status panel 1 and the caption, as the page events last wrote them.
    QString status = QStringLiteral("before");
    QString caption = QStringLiteral("another caption");
    // Whether closing the main window goes ahead, and what Exit asked for.
    bool windowCloses = true;
    QStringList closed;
    std::unique_ptr<tools::SiteQueries> siteQueries;
    std::unique_ptr<browsing::Commands> commands;
    std::unique_ptr<browsing::PageEvents> pageEvents;

    HandlersFixture()
    {
        web.setObjectName(QStringLiteral("Web"));
        web2.setObjectName(QStringLiteral("Web2"));
    }

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // Makes the handlers and wires them; tab 1 is selected, as after start-up.
    void start()
    {
        siteQueries = std::make_unique<tools::SiteQueries>(serviceHome, &box, &web2, &tabs);
        browsing::CommandContext c;
        c.appFolder = dir.path();
        c.stateFolder = dir.path();
        c.serviceHome = serviceHome;
        c.panes = {&web2, &web};
        c.TabStrip1 = &tabs;
        c.Urlbox = &box;
        c.serviceFindBar = &serviceFindBar;
        c.siteFindBar = &siteFindBar;
        c.shell = &shell;
        c.siteQueries = siteQueries.get();
        c.closeMainWindow = [this] {
            closed << QStringLiteral("frmWeb");
            return windowCloses;
        };
        c.closeSavePasswordDialog = [this] { closed << QStringLiteral("Form1"); };
        commands = std::make_unique<browsing::Commands>(std::move(c));
        pageEvents = std::make_unique<browsing::PageEvents>(
            &web, &box, [this](const QString& text) { status = text; },
            [this](const QString& text) { caption = text; });
        pageEvents->wireEvents();
        QObject::connect(&web, &BrowserPane::contextMenuRequested, commands.get(),
                         &browsing::Commands::Web_ContextMenu, Qt::DirectConnection);
        QObject::connect(&web2, &BrowserPane::contextMenuRequested, commands.get(),
                         &browsing::Commands::Web2_ContextMenu, Qt::DirectConnection);
        tabs.selectTab(1);
    }
};
