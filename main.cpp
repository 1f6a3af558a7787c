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
#include <QUrl>
#include <QWebEngineProfile>

#include <memory>
#include <unistd.h>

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
    const QString serviceHome = QStringLiteral(CORVALENT_SERVICE_HOME);
    const QString serviceHost = QUrl(serviceHome).host();
    frmWeb window(
        appFolder, serviceHome,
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
