// Start reading here: prepare the engine, make the application, show the main window.
#include "engine/enginesetup.h"
#include "engine/dialogprompts.h"
#include "platform/shellopen.h"
#include "engine/webenginepane.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTextStream>
#include <QWebEngineProfile>

#include <memory>
#include <unistd.h>

#ifndef CORVALENT_SERVICE_HOME
#define CORVALENT_SERVICE_HOME "https://corvalent.example"
#endif

int main(int argc, char* argv[])
{
    QTextStream err(stderr);
    prepareEngineEnvironment(getuid(), &err);
    chooseSceneGraph();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvalent"));
    QApplication::setDesktopFileName(QStringLiteral("corvalent"));
    initResources();
    QApplication::setWindowIcon(pictures::appIcon());

    const QString appFolder = QCoreApplication::applicationDirPath();
    // Destroyed in reverse order: the window with its pages, then the profile (which
    // writes the cookies out), then the application, as a disk profile needs.
    const std::unique_ptr<QWebEngineProfile> profile(createProfile(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), nullptr));
    DialogPrompts prompts;
    DesktopShellOpen shell;
    DialogWindows dialogs(appFolder, pictures::form1Icon());
    frmWeb window(
        appFolder, QStringLiteral(CORVALENT_SERVICE_HOME),
        [profile = profile.get(), &prompts](QWidget* parent) -> BrowserPane* {
            return new WebEnginePane(profile, &prompts, parent);
        },
        shell, dialogs);
    window.Form_Load();
    window.showCentred();
    return app.exec();
}
