// Start reading here: take the profile folder, prepare the engine, show the main window.
#include "files/statefolder.h"
#include "platform/shellopen.h"
#include "resources/pictures.h"
#include "session/singleinstance.h"
#include "shell/desktopsession.h"
#include "shell/dialogwindows.h"
#include "shell/endsignals.h"
#include "shell/frmweb.h"
#include "shell/logging.h"
#include "shell/quietstart.h"
#include "shell/usershellopen.h"
#include "webkit/dialogprompts.h"
#include "webkit/enginesetup.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <gtk/gtk.h>

#include <cstring>
#include <memory>

namespace {

constexpr char kProgramVersion[] = CORVALENT_VERSION;

bool asksForVersion(int argc, char* argv[])
{
    return argc == 2 && std::strcmp(argv[1], "--version") == 0;
}

}

int main(int argc, char* argv[])
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    quietStart();
    quietStartupReports();
    if (asksForVersion(argc, argv)) {
        out << "corvalent " << kProgramVersion << Qt::endl << engineVersionText() << Qt::endl;
        return 0;
    }
    QCoreApplication::setApplicationName(QStringLiteral("corvalent"));
    g_set_prgname("corvalent");
    // The profile (cookies, storage, cache) lives in the user's own folder, which also holds
    // the state files of an installed package.
    const QString dataHome = files::userDataHome();
    const QString profileFolder =
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           : files::userDataFolder(dataHome);

    // Caught from here on, so one that comes during start-up ends the program cleanly too.
    // Made before any thread is started.
    EndSignals endSignals;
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

    if (!gtk_init_check(&argc, &argv)) {
        err << "corvalent: cannot open the display" << Qt::endl;
        return 1;
    }
    QCoreApplication app(argc, argv);
    gtk_window_set_default_icon_list(pictures::appIcons());
    instance.startAnswering();

    // The state files stay next to the executable when the user can write there; otherwise
    // (an installed package) they go to the profile's folder, which the web context makes
    // private before anything is written into it.
    const QString appFolder = QCoreApplication::applicationDirPath();
    const files::Folders folders(appFolder, files::chooseStateFolder(appFolder, dataHome));
    qCInfo(lcShell).noquote() << "corvalent" << kProgramVersion << "on" << engineVersionText()
                    << "- profile:" << profileFolder << "- state files:" << folders.state;
    // Destroyed in reverse order: the window with its views, then the web context, whose
    // cookie store closes once no view uses it.
    WebContext context(profileFolder);
    DialogPrompts prompts;
    DesktopShellOpen desktopOpener;
    UserShellOpen shell(desktopOpener);
    DialogWindows dialogs(folders.state);
    const QString serviceHome = QStringLiteral(CORVALENT_SERVICE_HOME);
    const QString serviceHost = QUrl(serviceHome).host();
    frmWeb window(
        folders, serviceHome,
        [&context, &prompts, &serviceHost](QObject* parent) -> BrowserPane* {
            auto* pane = new WebKitPane(&context, &prompts, parent);
            pane->setServiceHost(serviceHost);
            return pane;
        },
        shell, dialogs, {QString::fromLatin1(kProgramVersion), engineVersionText()});
    DesktopSession desktop(window, dialogs);
    QObject::connect(&endSignals, &EndSignals::received, &desktop, &DesktopSession::end);
    QObject::connect(&instance, &session::SingleInstance::activationRequested, &desktop,
                     [&desktop] { desktop.bringForward(); });
    QObject::connect(&desktop, &DesktopSession::ended, &app, [] { QCoreApplication::exit(0); });
    if (endSignals.hasReceived())
        desktop.end();
    window.Form_Load();
    // The login's unscrambling lets events through: a session end there has closed
    // everything already, and the event loop would never be left.
    if (desktop.hasEnded())
        return 0;
    window.showCentred();
    return app.exec();
}
