// Start reading here: prepare the engine, make the application, show the main window.
#include "engine/dialogprompts.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "files/statefolder.h"
#include "platform/shellopen.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>
#include <QWebEngineProfile>

#include <unistd.h>
#include <memory>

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
    // otherwise (an installed package) they go to the user's own folder, which is also the
    // profile's: createProfile makes it private before anything is written into it.
    const QString appFolder = QCoreApplication::applicationDirPath();
    const QString dataHome = files::userDataHome();
    const files::Folders folders(appFolder, files::chooseStateFolder(appFolder, dataHome));
    // Destroyed in reverse order: the window with its pages, then the profile (which
    // writes the cookies out), then the application, as a disk profile needs.
    const std::unique_ptr<QWebEngineProfile> profile(createProfile(
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           : files::userDataFolder(dataHome),
        nullptr));
    DialogPrompts prompts;
    DesktopShellOpen shell;
    DialogWindows dialogs(folders.state, pictures::form1Icon());
    const QString serviceHome = QStringLiteral(CORVALENT_SERVICE_HOME);
    const QString serviceHost = QUrl(serviceHome).host();
    frmWeb window(
        folders, serviceHome,
        [profile = profile.get(), &prompts, &serviceHost](QWidget* parent) -> BrowserPane* {
            auto* pane = new WebEnginePane(profile, &prompts, parent);
            pane->setServiceHost(serviceHost);
            return pane;
        },
        shell, dialogs);
    window.Form_Load();
    window.showCentred();
    return app.exec();
}
