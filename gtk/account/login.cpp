/*
 * Performs the automatic login. When the credentials file exists, its text is read, unscrambled
 * with the fixed key, split into user and password, form-encoded and packed, and then posted to
 * the login page in the service pane, and the service tab is selected. Each failing step is logged
 * at info level and the next one still runs, so an unreadable file posts empty user and password
 * fields.
 */
#include "account/login.h"
#include "account/logging.h"

#include "account/credentials.h"
#include "account/formpost.h"
#include "account/scrambler.h"
#include "files/textfiles.h"
#include "platform/browserpane.h"
#include "platform/panes.h"
#include "platform/tabstrip.h"

#include <QCoreApplication>
#include <QPointer>

namespace account {

QString loginPage(const QString& serviceHome)
{
    return serviceHome + QStringLiteral("/ca/features/logincheck.cfm");
}

void loadPasswordInit(const LoginContext& ctx)
{
    // Other handlers may run while the text is unscrambled, so take everything needed
    // from the context now and watch the two controls.
    const QString path = credentialsPath(ctx.stateFolder);
    const QString url = loginPage(ctx.serviceHome);
    const auto unscramble = ctx.unscramble;
    // These pointers are guarded because the built-in unscrambler calls processEvents, which may
    // delete the pane or the tab strip; the checks below then see null and skip those steps.
    const QPointer<BrowserPane> pane(ctx.Web2);
    const QPointer<TabStrip> tabs(ctx.tabs);

    QString content;
    if (Result<QString> read = files::readText(path); read.ok())
        content = read.value();
    else
        qCInfo(lcAccount) << "login: the credentials file" << path
                          << "could not be read, logging in with empty fields:" << read.failure();

    const QString plain = unscramble ? unscramble(content, kCredentialKey)
                                     : EncryptDecrypt(content, kCredentialKey,
                                                      [] { QCoreApplication::processEvents(); });

    // If packing fails this stays empty, and Navigate2 is still called with no post data.
    QByteArray postData;
    // The failures' messages name no field value; the body itself is never logged.
    if (Status packed = PackPostData(postData, loginBody(splitCredentials(plain))); !packed)
        qCInfo(lcAccount) << "login: the form could not be packed, posting nothing:"
                          << packed.failure();
    if (pane) {
        if (Status sent = pane->Navigate2(url, 0, QString(), postData, formHeaderText()); !sent)
            qCInfo(lcAccount) << "login: the service pane refused the login post" << sent.failure();
    }
    if (tabs)
        tabs->selectTab(Panes::tabOf(PaneRole::Service));
}

void startupLoginStep(const LoginContext& ctx)
{
    const QString path = credentialsPath(ctx.stateFolder);
    if (files::fileExists(path, false))
        loadPasswordInit(ctx);
    else
        qCInfo(lcAccount) << "login: skipped, no credentials file" << path;
}

}
