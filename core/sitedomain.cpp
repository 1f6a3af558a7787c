#include "core/sitedomain.h"

#include <QUrl>

#include <libpsl.h>

namespace {

QString normalHost(const QString& host)
{
    QString ace = QString::fromLatin1(QUrl::toAce(host.trimmed()));
    if (ace.isEmpty())
        ace = host.trimmed();
    ace = ace.toLower();
    if (ace.endsWith(u'.'))
        ace.chop(1);
    return ace;
}

bool isIpAddress(const QString& host)
{
    // An IPv6 address holds colons; an IPv4 address is digits and dots only.
    if (host.contains(u':'))
        return true;
    for (const QChar c : host) {
        if (!c.isDigit() && c != u'.')
            return false;
    }
    return !host.isEmpty();
}

const psl_ctx_t* suffixList()
{
    // The newest of the built-in list and the system's; kept for the whole run.
    static const psl_ctx_t* const list = psl_latest(nullptr);
    return list;
}

}

QString registrableDomain(const QString& host)
{
    const QString normal = normalHost(host);
    if (normal.isEmpty() || isIpAddress(normal) || !normal.contains(u'.') || !suffixList())
        return normal;
    const QByteArray bytes = normal.toLatin1();
    const char* domain = psl_registrable_domain(suffixList(), bytes.constData());
    return domain ? QString::fromLatin1(domain) : normal;
}

bool isWithinDomain(const QString& host, const QString& domain)
{
    const QString normal = normalHost(host);
    const QString site = normalHost(domain);
    if (normal.isEmpty() || site.isEmpty())
        return false;
    return normal == site || normal.endsWith(u'.' + site);
}
