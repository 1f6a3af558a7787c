#pragma once
// A main window on fake panes in a temporary application folder, which also holds the state
// files unless a state folder of its own is set. For tests that link corv_shell.
#include "controls/menubar.h"
#include "platform/browserpane.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "support/fakepane.h"
#include "support/fakeshell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

inline const QString kTestServiceHome = QStringLiteral("http://service.test");

struct MainWindowFixture {
    QTemporaryDir dir;
    QString stateFolder;
    QString serviceHome = kTestServiceHome;
    FakeShell shell;
    std::unique_ptr<DialogWindows> dialogs;
    std::unique_ptr<frmWeb> window;
    FakePane* web = nullptr;
    FakePane* web2 = nullptr;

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
    // Creates the window; the first pane made is Web, the second Web2.
    frmWeb& create()
    {
        window.reset();
        const QString state = stateFolder.isEmpty() ? dir.path() : stateFolder;
        dialogs = std::make_unique<DialogWindows>(state);
        web = web2 = nullptr;
        window = std::make_unique<frmWeb>(
            files::Folders(dir.path(), state), serviceHome,
            [this](QObject* parent) -> BrowserPane* {
                auto* pane = new FakePane(parent);
                (web ? web2 : web) = pane;
                return pane;
            },
            shell, *dialogs,
            frmWeb::Versions{QStringLiteral("1.0.0"), QStringLiteral("WebKitGTK 2.50.6")});
        return *window;
    }
    frmWeb& start()
    {
        create();
        window->Form_Load();
        return *window;
    }
    // Chooses the menu item of that name, as a click on it does.
    void choose(const char* item)
    {
        gtk_menu_item_activate(GTK_MENU_ITEM(window->menus()->item(item)));
    }
};
