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
