/*
 * Implements the component-style navigation calls. Each one checks its input first, then hands a
 * good URL to the subclass's load or post, or returns a failure status without doing either.
 */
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
    // An empty URL is the empty text's "nothing to open": it counts as success, with no load.
    if (!url.value().isEmpty())
        load(url.value());
    return {};
}

namespace {

// Whether a form can send what the header lines ask for: nothing, or the form's content type.
bool formCanSend(const HeaderList& headers)
{
    // An empty list passes. Any line that is not a form-encoded Content-Type refuses the whole
    // post.
    for (const auto& [name, value] : headers) {
        if (name.compare("Content-Type", Qt::CaseInsensitive) != 0)
            return false;
        if (value.trimmed().compare("application/x-www-form-urlencoded", Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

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
    // The address is checked before the headers, so a bad address is reported first.
    const HeaderList headerList = parseHeaderLines(headers);
    if (!formCanSend(headerList)) {
        qCInfo(lcPlatform) << "Navigate2 refused: only a form's content type can go with a post";
        return Status::fail(errors::NavigateRefused,
                            QStringLiteral("A post can carry only a form's content type"));
    }
    // The parsed lines go on to post, not the raw text.
    post(target.value(), postData, headerList);
    return {};
}
