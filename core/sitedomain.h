#pragma once
// Which hosts belong to one site: a registrable domain, read from the public suffix list
// (libpsl), and every host under it.
#include <QString>

// The host's registrable domain: its public suffix and one label more
// ("corvalent.example" for "www.corvalent.example", "corvalent.co.uk" for
// "app.corvalent.co.uk"). An IP address, a host without a dot and a host that is itself a
// public suffix are their own domain. Lower case, international names in their ASCII form.
QString registrableDomain(const QString& host);

// Whether host is domain itself or a host under it.
bool isWithinDomain(const QString& host, const QString& domain);
