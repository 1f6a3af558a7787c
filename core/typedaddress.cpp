#include "core/typedaddress.h"

Result<QUrl> urlForTypedAddress(const QString& address)
{
    if (address.isEmpty())
        return QUrl();
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return Failure{errors::NavigateRefused,
                       QStringLiteral("The address \"%1\" cannot be opened.").arg(address)};
    return url;
}

Result<QUrl> urlForPost(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return Failure{errors::NavigateRefused,
                       QStringLiteral("Cannot post to the address \"%1\".").arg(address)};
    return url;
}
