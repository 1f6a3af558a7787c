#pragma once
// The real main window on real Qt WebEngine panes, in a temporary application folder,
// with prompts that answer no to everything unless a test brings its own.
#include "engine/webenginepane.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "support/fakeshell.h"
#include "support/noprompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

struct EngineWindow {
    QWebEngineProfile* profile = nullptr;
    NoPrompts prompts;
    // What the panes ask; a test may put its own stand-in here before start().
    EnginePrompts* promptsInUse = &prompts;
    FakeShell shell;
    std::unique_ptr<QTemporaryDir> appDir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<DialogWindows> dialogs;
    std::unique_ptr<frmWeb> window;

    explicit EngineWindow(QWebEngineProfile* p) : profile(p) {}
    ~EngineWindow()
    {
        // Pages go before the profile, the dialogs after the window.
        window.reset();
        dialogs.reset();
    }

    bool writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(appDir->path() + QLatin1Char('/') + name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    frmWeb& start(const QString& serviceHome)
    {
        dialogs = std::make_unique<DialogWindows>(appDir->path(), QIcon());
        window = std::make_unique<frmWeb>(
            appDir->path(), serviceHome,
            [this, serviceHome](QWidget* parent) -> BrowserPane* {
                auto* pane = new WebEnginePane(profile, promptsInUse, parent);
                pane->setServiceHost(QUrl(serviceHome).host());
                return pane;
            },
            shell, *dialogs);
        window->Form_Load();
        window->showCentred();
        return *window;
    }
};
