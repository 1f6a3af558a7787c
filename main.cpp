// Start reading here: prepare the engine, make the application, show the main window.
#include "engine/enginesetup.h"
#include "engine/dialogprompts.h"
#include "platform/shellopen.h"
#include "engine/webenginepane.h"
#include "files/statefolder.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTextStream>
#include <QWebEngineProfile>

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

    // The state files stay next to the executable when the user can write there;
    // otherwise (an installed package) they go to the user's own folder, made private
    // before anything is written into it.
    const QString appFolder = QCoreApplication::applicationDirPath();
    const QString dataHome = files::userDataHome();
    const files::Folders folders(appFolder, files::chooseStateFolder(appFolder, dataHome));
    if (folders.state != appFolder)
        (void)files::makePrivateFolder(folders.state);
    QWebEngineProfile* profile = createProfile(
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           : files::userDataFolder(dataHome),
        &app);
    DialogPrompts prompts;
    DesktopShellOpen shell;
    DialogWindows dialogs(folders.state, pictures::form1Icon());
    // The window's pages go before the profile, which the application owns.
    frmWeb window(
        folders, QStringLiteral(CORVALENT_SERVICE_HOME),
        [profile, &prompts](QWidget* parent) -> BrowserPane* {
            return new WebEnginePane(profile, &prompts, parent);
        },
        shell, dialogs);
    window.Form_Load();
    window.showCentred();
    return app.exec();
}
