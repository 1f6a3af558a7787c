#include "engine/enginesetup.h"
#include "engine/logging.h"

#include "core/privatefolder.h"
#include "core/programenvironment.h"
#include "engine/downloadrouter.h"

#include <QByteArrayList>
#include <QDir>
#include <QLoggingCategory>
#include <QTextStream>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kNoSandbox[] = "--no-sandbox";

}

void quietStartupReports()
{
    // Rules set here rank below the user's QT_LOGGING_CONF and QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(
        QStringLiteral("qt.webenginecontext.debug=false\n"
                       "qt.webenginecontext.info=false\n"
                       "js=false\n"
                       "default.warning=false"));
}

void prepareEngineEnvironment(uid_t uid, QTextStream* err)
{
    if (uid != 0)
        return;
    const QByteArray flags = qgetenv(kChromiumFlags);
    if (flags.simplified().split(' ').contains(kNoSandbox))
        return;
    programenv::set(kChromiumFlags,
                    flags.isEmpty() ? QByteArray(kNoSandbox) : flags + ' ' + kNoSandbox);
    if (err)
        *err << "Running as root: starting the web engine with " << kNoSandbox << Qt::endl;
}

void chooseSceneGraph(const QString& driDirectory)
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    const QStringList renderNodes =
        QDir(driDirectory).entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System);
    if (renderNodes.isEmpty()) {
        programenv::set("QT_QUICK_BACKEND", "software");
        // Nothing draws with OpenGL then, yet Qt would still open a context through
        // Mesa's software rasteriser at start: a sixth of the start-up memory.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            programenv::set("QT_XCB_GL_INTEGRATION", "none");
    }
}

QWebEngineProfile* createProfile(const QString& storagePath, QObject* parent)
{
    // The profile holds the service's login cookie: private to the user before the engine
    // opens it, whatever modes the engine would give its own folders.
    if (const Status made = makePrivateFolder(storagePath); !made)
        qCWarning(lcEngine) << "the profile folder could not be made private:" << made.failure();
    auto* profile = new QWebEngineProfile(QStringLiteral("corvalent"), parent);
    const QDir root(storagePath);
    profile->setPersistentStoragePath(root.filePath(QStringLiteral("storage")));
    profile->setCachePath(root.filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    // As in Chromium: a local page (a saved download) reads no other local file and
    // sends nothing to a remote address. Opening file: pages stays possible.
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    new DownloadRouter(profile);
    return profile;
}
