/*
 * Checks addresses before a pane navigates: a scan that reads a javascript: scheme the way the
 * engine does, an allow-list of schemes, and two entry points. The entry points turn typed text or
 * a post target into a URL, or into a NavigateRefused failure.
 */
#include "core/typedaddress.h"

namespace {

Failure refused(const QString& address)
{
    return {errors::NavigateRefused,
            QStringLiteral("The address \"%1\" cannot be opened.").arg(address)};
}

}

bool isJavaScriptAddress(const QString& address)
{
    static constexpr char scheme[] = "javascript:";
    constexpr qsizetype length = sizeof(scheme) - 1;
    qsizetype matched = 0;
    bool started = false;
    for (const QChar c : address) {
        // Code points up to U+0020 (controls and the space) are skipped only before the first
        // other character.
        if (!started && c.unicode() <= 0x20)
            continue;
        started = true;
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        // Only ASCII letters can spell a scheme; no case folding beyond them.
        const char16_t lower = c >= u'A' && c <= u'Z' ? c.unicode() + 0x20 : c.unicode();
        // Trace: "  JavaScript:x" skips the two spaces, folds J and S, matches all eleven
        // characters and returns true. "java script:" fails at the space, which is no longer
        // skipped there.
        if (lower != char16_t(scheme[matched]))
            return false;
        if (++matched == length)
            return true;
    }
    // Text that ends before the whole scheme is spelled, the empty text included, is not a
    // javascript: address.
    return false;
}

bool isWebAddress(const QUrl& url)
{
    if (!url.isValid())
        return false;
    // QUrl keeps schemes in lower case.
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https" || scheme == u"file" || scheme == u"data")
        return true;
    if (scheme == u"about")
        return url.path() == u"blank" && !url.hasQuery();
    if (scheme == u"view-source") {
        // What follows "view-source:" is parsed strictly as a URL of its own. A nested view-source
        // is refused, so the recursion goes only one level deep.
        const QUrl inner(url.toString(QUrl::FullyEncoded).mid(scheme.size() + 1), QUrl::StrictMode);
        return inner.scheme() != u"view-source" && isWebAddress(inner);
    }
    return false;
}

Result<QUrl> urlForTypedAddress(const QString& address)
{
    if (address.isEmpty())
        return QUrl();
    // The raw text is checked here and the URL's text again below, since fromUserInput may read
    // the text differently.
    if (isJavaScriptAddress(address))
        return refused(address);
    const QUrl url = QUrl::fromUserInput(address);
    // The engine reads the URL's own text again: that text must not be script either.
    if (!isWebAddress(url) || isJavaScriptAddress(url.toString(QUrl::FullyEncoded)))
        return refused(address);
    return url;
}

Result<QUrl> urlForPost(const QString& address)
{
    // In StrictMode malformed text makes the URL invalid instead of being repaired. A relative
    // address has no scheme, so it is refused as well.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https"))
        return Failure{errors::NavigateRefused,
                       QStringLiteral("Cannot post to the address \"%1\".").arg(address)};
    return url;
}
