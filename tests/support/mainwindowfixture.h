#pragma once
// A main window on fake panes in a temporary application folder, which also holds the
// state files unless a state folder of its own is set.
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
        dialogs = std::make_unique<DialogWindows>(state, QIcon());
        web = web2 = nullptr;
        window = std::make_unique<frmWeb>(
            files::Folders(dir.path(), state), serviceHome,
            [this](QWidget* parent) -> BrowserPane* {
                auto* pane = new FakePane;
                pane->widget()->setParent(parent);
                (web ? web2 : web) = pane;
                return pane;
            },
            shell, *dialogs);
        return *window;
    }
    frmWeb& start()
    {
        create();
        window->Form_Load();
        return *window;
    }
};
