#include "engine/enginesetup.h"

#include "core/privatefolder.h"
#include "core/programenvironment.h"

#include <QByteArrayList>
#include <QDir>
#include <QTextStream>
#include <QWebEngineProfile>

namespace {

constexpr char chromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char noSandbox[] = "--no-sandbox";

}

void prepareEngineEnvironment(uid_t uid, QTextStream* err)
{
    if (uid != 0)
        return;
    const QByteArray flags = qgetenv(chromiumFlags);
    if (flags.simplified().split(' ').contains(noSandbox))
        return;
    programenv::set(chromiumFlags,
                    flags.isEmpty() ? QByteArray(noSandbox) : flags + ' ' + noSandbox);
    if (err)
        *err << "Running as root: starting the web engine with " << noSandbox << Qt::endl;
}

void chooseSceneGraph(const QString& driDirectory)
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    const QStringList renderNodes = QDir(driDirectory).entryList(
        {QStringLiteral("renderD*")}, QDir::Files | QDir::System);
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
        qWarning("%s", qPrintable(made.failure().message));
    auto* profile = new QWebEngineProfile(QStringLiteral("corvalent"), parent);
    const QDir root(storagePath);
    profile->setPersistentStoragePath(root.filePath(QStringLiteral("storage")));
    profile->setCachePath(root.filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    return profile;
}
