#pragma once
// The real main window on real WebKitGTK panes, in a temporary application folder, with
// prompts that answer no to everything unless a test scripts them. For tests that link
// corv_shell and corv_webkit.
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "support/fakeshell.h"
#include "support/scriptedprompts.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

struct EngineWindow {
    WebContext* context = nullptr;
    ScriptedPrompts prompts;
    FakeShell shell;
    std::unique_ptr<QTemporaryDir> appDir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<DialogWindows> dialogs;
    std::unique_ptr<frmWeb> window;

    explicit EngineWindow(WebContext* c) : context(c) {}
    ~EngineWindow()
    {
        // The views go before the web context, the dialogs after the window.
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
        dialogs = std::make_unique<DialogWindows>(appDir->path());
        window = std::make_unique<frmWeb>(
            files::Folders(appDir->path(), appDir->path()), serviceHome,
            [this, serviceHome](QObject* parent) -> BrowserPane* {
                auto* pane = new WebKitPane(context, &prompts, parent);
                pane->setServiceHost(QUrl(serviceHome).host());
                return pane;
            },
            shell, *dialogs);
        window->Form_Load();
        window->showCentred();
        return *window;
    }
};
