#pragma once
// The program's main window as main.cpp builds it, for the harnesses that drive it: the
// service home, application folder and profile folder come from the command line.
// prepareEngine() comes before the application object, the window after it; the window
// goes before its profile.
#include "engine/dialogprompts.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/shellopen.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"

#include <QApplication>
#include <QTextStream>
#include <QWebEngineProfile>

#include <unistd.h>
#include <memory>

class HarnessWindow {
public:
    // What the engine needs before the application object exists, as main.cpp does it.
    static void prepareEngine()
    {
        QTextStream err(stderr);
        prepareEngineEnvironment(getuid(), &err);
        chooseSceneGraph();
    }

    HarnessWindow(const QString& appFolder, const QString& serviceHome, const QString& profileDir)
        : profile_(createProfile(profileDir, nullptr)), dialogs_(appFolder, pictures::form1Icon())
    {
        QApplication::setApplicationName(QStringLiteral("corvalent"));
        QApplication::setDesktopFileName(QStringLiteral("corvalent"));
        initResources();
        QApplication::setWindowIcon(pictures::appIcon());
        window_ = std::make_unique<frmWeb>(
            appFolder, serviceHome,
            [this](QWidget* parent) -> BrowserPane* {
                auto* pane = new WebEnginePane(profile_.get(), &prompts_, parent);
                if (!site_)
                    site_ = pane;  // made first: the site-browser pane
                return pane;
            },
            shell_, dialogs_);
        window_->Form_Load();
        window_->showCentred();
    }
    ~HarnessWindow() { window_.reset(); }

    frmWeb& window() { return *window_; }
    WebEnginePane* sitePane() const { return site_; }

private:
    const std::unique_ptr<QWebEngineProfile> profile_;
    DialogPrompts prompts_;
    DesktopShellOpen shell_;
    DialogWindows dialogs_;
    WebEnginePane* site_ = nullptr;
    std::unique_ptr<frmWeb> window_;
};
