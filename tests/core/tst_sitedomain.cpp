// Which hosts belong to the service's site: its registrable domain and every host under it.
#include "core/sitedomain.h"

#include <QTest>

class tst_SiteDomain : public QObject {
    Q_OBJECT

private slots:
    // The expected domain is lowercased, loses a trailing dot and is in ASCII (xn--) form; IP
    // addresses, single labels and bare public suffixes come back unchanged.
    void theRegistrableDomainFollowsThePublicSuffixList_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("domain");
        QTest::newRow("the domain itself") << "corvalent.example"
                                           << "corvalent.example";
        QTest::newRow("a subdomain") << "www.corvalent.example"
                                     << "corvalent.example";
        QTest::newRow("deeper, in capitals") << "A.B.Corvalent.Example"
                                             << "corvalent.example";
        // co.uk is a two-label public suffix, so one label more is kept: app.corvalent.co.uk gives
        // corvalent.co.uk, not co.uk.
        QTest::newRow("two-label public suffix") << "app.corvalent.co.uk"
                                                 << "corvalent.co.uk";
        QTest::newRow("trailing dot") << "www.corvalent.example."
                                      << "corvalent.example";
        QTest::newRow("international name")
            << QString::fromUtf8("www.café.example") << "xn--caf-dma.example";
        QTest::newRow("IPv4 address") << "127.0.0.1"
                                      << "127.0.0.1";
        QTest::newRow("IPv6 address") << "::1"
                                      << "::1";
        QTest::newRow("single label") << "localhost"
                                      << "localhost";
        // A host that is itself a public suffix has no registrable label above it and is returned
        // as given.
        QTest::newRow("a public suffix") << "co.uk"
                                         << "co.uk";
    }
    void theRegistrableDomainFollowsThePublicSuffixList()
    {
        QFETCH(QString, host);
        QFETCH(QString, domain);
        QCOMPARE(registrableDomain(host), domain);
    }

    // Membership is judged against the service host's registrable domain, so the service's parent
    // domain and its sibling hosts count as within.
    void hostsWithinTheServiceDomain_data()
    {
        QTest::addColumn<QString>("serviceHost");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("within");
        QTest::newRow("the service host") << "corvalent.example"
                                          << "corvalent.example" << true;
        QTest::newRow("a subdomain") << "corvalent.example"
                                     << "www.corvalent.example" << true;
        QTest::newRow("the parent domain") << "www.corvalent.example"
                                           << "corvalent.example" << true;
        QTest::newRow("a sibling") << "www.corvalent.example"
                                   << "mail.corvalent.example" << true;
        QTest::newRow("capitals") << "corvalent.example"
                                  << "WWW.CORVALENT.EXAMPLE" << true;
        // A match must fall on a label boundary: a plain string-suffix test would wrongly accept
        // "evilcorvalent.example".
        QTest::newRow("a name that only ends alike") << "corvalent.example"
                                                     << "evilcorvalent.example" << false;
        // The service's name appearing in the middle of another domain does not count.
        QTest::newRow("the name inside another domain") << "corvalent.example"
                                                        << "corvalent.example.evil.test" << false;
        // co.uk lies above the registrable domain corvalent.co.uk, so it is outside the site.
        QTest::newRow("the public suffix above it") << "app.corvalent.co.uk"
                                                    << "co.uk" << false;
        QTest::newRow("another site under the same suffix") << "app.corvalent.co.uk"
                                                            << "other.co.uk" << false;
        // For an IP address the domain is the address itself, so only that exact address is
        // within.
        QTest::newRow("an IP service host: that address only") << "127.0.0.1"
                                                               << "127.0.0.2" << false;
        QTest::newRow("an IP service host itself") << "127.0.0.1"
                                                   << "127.0.0.1" << true;
        // A single-label domain such as localhost still takes in the hosts under it.
        QTest::newRow("under a single-label host") << "localhost"
                                                   << "sub.localhost" << true;
        // With an empty service host, no host counts as within.
        QTest::newRow("no service host") << ""
                                         << "corvalent.example" << false;
    }
    void hostsWithinTheServiceDomain()
    {
        QFETCH(QString, serviceHost);
        QFETCH(QString, host);
        QFETCH(bool, within);
        // Each row goes through registrableDomain of the service host first, so these rows test
        // the two functions together.
        QCOMPARE(isWithinDomain(host, registrableDomain(serviceHost)), within);
    }
};

QTEST_GUILESS_MAIN(tst_SiteDomain)
#include "tst_sitedomain.moc"
