#pragma once
// The program's main window as main.cpp builds it, for the harnesses that drive it: the
// service home, application folder and profile folder come from the command line. Made
// after the application object; the window goes before its profile.
#include "engine/dialogprompts.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/shellopen.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"

#include <QWebEngineProfile>

#include <memory>

class HarnessWindow {
public:
    HarnessWindow(const QString& appFolder, const QString& serviceHome, const QString& profileDir)
        : profile_(createProfile(profileDir, nullptr)), dialogs_(appFolder, pictures::form1Icon())
    {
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
