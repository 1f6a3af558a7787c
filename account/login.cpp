/*
 * Logs in to the service at startup with the credentials the Save Password dialog stored. The file
 * is read and unscrambled, the user name and password are packed as a form body and posted to the
 * login page in the browser pane, and then tab 1 is selected.
 */
#include "account/login.h"

#include "account/credentials.h"
#include "account/formpost.h"
#include "account/scrambler.h"
#include "files/textfiles.h"
#include "platform/browserpane.h"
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
    const QPointer<BrowserPane> pane(ctx.Web2);
    const QPointer<TabStrip> tabs(ctx.tabs);

    QString content;
    // A missing or unreadable file leaves the content empty, and the post is still made.
    if (Result<QString> read = files::readText(path); read.ok())
        content = read.value();

    // The context's unscramble is used when it is set; otherwise the library routine runs,
    // processing pending events as it yields.
    const QString plain = unscramble
        ? unscramble(content, kCredentialKey)
        : EncryptDecrypt(content, kCredentialKey, [] { QCoreApplication::processEvents(); });

    QByteArray postData;
    (void)PackPostData(postData, loginBody(splitCredentials(plain)));
    // Both controls are checked again because the unscrambling yield may have deleted them.
    if (pane)
        (void)pane->Navigate2(url, 0, QString(), postData, formHeaderText());
    if (tabs)
        tabs->selectTab(1);
}

Status startupLoginStep(const LoginContext& ctx)
{
    if (files::fileExists(credentialsPath(ctx.stateFolder), false))
        loadPasswordInit(ctx);
    // This step always reports success; with no credentials file it simply skips the login.
    return {};
}

}
