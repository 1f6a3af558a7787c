#include "core/typedaddress.h"

#include <QTest>

class tst_TypedAddress : public QObject {
    Q_OBJECT
private slots:
    // A javascript: address takes the path of an address that cannot be opened, however
    // the engine's URL parser would still read it as one; every other text becomes what
    // the address bar always made of it.
    void javaScriptIsRefusedOtherAddressesAreKept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("javaScript");
        const auto row = [](const char* name, const QString& text, bool javaScript) {
            QTest::newRow(name) << text << javaScript;
        };
        row("plain", "javascript:alert(1)", true);
        row("mixed case", "JavaScript:alert(document.cookie)", true);
        row("upper case, nothing after", "JAVASCRIPT:", true);
        row("leading spaces", "   javascript:alert(1)", true);
        row("leading control characters", QString::fromLatin1("\x01\x1f javascript:alert(1)"),
            true);
        row("leading line break and tab", "\n\t javascript:void(0)", true);
        row("tab inside the scheme", "java\tscript:alert(1)", true);
        row("line breaks inside the scheme", "jav\r\nascri\npt:alert(1)", true);
        row("escaped colon", "javascript%3Aalert(1)", false);
        row("a host named javascript", "javascript.example.com/page", false);
        row("longer scheme", "javascripts:alert(1)", false);
        row("space inside the scheme", "java script:alert(1)", false);
        row("non-ASCII letter in the scheme", QString::fromUtf8("javascr\u0130pt:alert(1)"), false);
        row("in the path", "http://example.com/javascript:alert(1)", false);
        row("bare host", "example.com", false);
        row("web address", "https://example.com/a?b=c#d", false);
        row("bare path", "/tmp/page.html", false);
        row("file address", "file:///tmp/page.html", false);
        row("about", "about:blank", false);
        row("data", "data:text/html,<b>hi</b>", false);
        row("unreadable", "foo bar", false);
    }
    void javaScriptIsRefusedOtherAddressesAreKept()
    {
        QFETCH(QString, text);
        QFETCH(bool, javaScript);
        QCOMPARE(isJavaScriptAddress(text), javaScript);
        const Result<QUrl> url = urlForTypedAddress(text);
        const QUrl before = QUrl::fromUserInput(text);
        if (javaScript || !before.isValid()) {
            QVERIFY(!url.ok());
            QCOMPARE(url.failure().code, errors::NavigateRefused);
            QCOMPARE(url.failure().message,
                     QStringLiteral("The address \"%1\" cannot be opened.").arg(text));
            return;
        }
        QVERIFY(url.ok());
        QCOMPARE(url.value(), before);
    }

    void emptyTextIsNothingToOpen()
    {
        const Result<QUrl> url = urlForTypedAddress(QString());
        QVERIFY(url.ok());
        QVERIFY(url.value().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_TypedAddress)
#include "tst_typedaddress.moc"
