// Start reading here: take the profile folder, prepare the engine, make the application,
// show the main window.
#include "engine/dialogprompts.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "files/statefolder.h"
#include "platform/shellopen.h"
#include "resources/pictures.h"
#include "session/endsignals.h"
#include "session/singleinstance.h"
#include "shell/desktopsession.h"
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
    quietStartupReports();
    QApplication::setApplicationName(QStringLiteral("corvalent"));
    // The profile (cookies, storage, cache) lives in the user's own folder, which also holds
    // the state files of an installed package.
    const QString dataHome = files::userDataHome();
    const QString profileFolder =
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           : files::userDataFolder(dataHome);

    // SIGTERM, SIGHUP and SIGINT end the program as File > Exit does, from the event loop;
    // caught from here on, so one that comes during start-up ends it cleanly too.
    session::EndSignals endSignals;
    // One program per profile folder: a second start asks the running one to come forward
    // and ends here, before it opens the profile or writes any file. Released last.
    session::SingleInstance instance(profileFolder);
    switch (instance.claim()) {
        case session::SingleInstance::Claim::First:
            break;
        case session::SingleInstance::Claim::HandedOver:
            return 0;
        case session::SingleInstance::Claim::NoAnswer:
            err << "corvalent: the browser profile in " << profileFolder << " is in use by "
                << instance.holderText() << ", which does not answer; not opening it a second time"
                << Qt::endl;
            return 1;
    }

    prepareEngineEnvironment(getuid(), &err);
    chooseSceneGraph();
    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("corvalent"));
    initResources();
    QApplication::setWindowIcon(pictures::appIcon());
    endSignals.listen();
    instance.startAnswering();

    // The state files stay next to the executable when the user can write there;
    // otherwise (an installed package) they go to the profile's folder, which createProfile
    // makes private before anything is written into it.
    const QString appFolder = QCoreApplication::applicationDirPath();
    const files::Folders folders(appFolder, files::chooseStateFolder(appFolder, dataHome));
    // Destroyed in reverse order: the window with its pages, then the profile (which
    // writes the cookies out), then the application, as a disk profile needs.
    const std::unique_ptr<QWebEngineProfile> profile(createProfile(profileFolder, nullptr));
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
    DesktopSession desktop(window);
    QObject::connect(&endSignals, &session::EndSignals::received, &desktop, &DesktopSession::end);
    QObject::connect(&instance, &session::SingleInstance::activationRequested, &desktop,
                     &DesktopSession::bringForward);
    QObject::connect(&desktop, &DesktopSession::ended, &app, [] { QCoreApplication::exit(0); });
    window.Form_Load();
    // The login's unscrambling lets events through: a session end there has closed
    // everything already, and there is no event loop yet for it to leave.
    if (desktop.hasEnded())
        return 0;
    window.showCentred();
    return app.exec();
}
