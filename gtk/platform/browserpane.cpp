#include "platform/browserpane.h"
#include "platform/logging.h"

#include "core/typedaddress.h"

Status BrowserPane::Navigate(const QString& address)
{
    const Result<QUrl> url = urlForTypedAddress(address);
    if (!url) {
        qCInfo(lcPlatform) << "Navigate refused:" << url.failure();
        return url.status();
    }
    if (!url.value().isEmpty())
        load(url.value());
    return {};
}

Status BrowserPane::Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                              const QByteArray& postData, const QString& headers)
{
    Q_UNUSED(flags);
    Q_UNUSED(targetFrameName);
    const Result<QUrl> target = urlForPost(url);
    if (!target) {
        // The post data may hold a form's values: only the address is logged.
        qCInfo(lcPlatform) << "Navigate2 refused:" << target.failure();
        return target.status();
    }
    post(target.value(), postData, parseHeaderLines(headers));
    return {};
}
