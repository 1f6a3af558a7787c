/*
 * Tests how text typed in the address box becomes a URL. urlForTypedAddress refuses javascript:
 * addresses and every non-web address with errors::NavigateRefused and a message quoting the text.
 * Anything else comes back exactly as QUrl::fromUserInput reads it. isJavaScriptAddress has to
 * recognise the scheme the way a browser URL parser would: it skips leading spaces and control
 * characters and drops tabs and line breaks anywhere in the text. Empty text succeeds with an
 * empty URL.
 */
#include "core/typedaddress.h"

#include <QTest>

class tst_TypedAddress : public QObject {
    Q_OBJECT
private slots:
    // A javascript: address takes the path of an address that cannot be opened, however
    // the engine's URL parser would still read it as one; every other web address becomes
    // what the address bar always made of it.
    void javaScriptIsRefusedOtherAddressesAreKept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("javaScript");
        // Keeps each row to one line.
        const auto row = [](const char* name, const QString& text, bool javaScript) {
            QTest::newRow(name) << text << javaScript;
        };
        row("plain", "javascript:alert(1)", true);
        row("mixed case", "JavaScript:alert(document.cookie)", true);
        row("upper case, nothing after", "JAVASCRIPT:", true);
        row("leading spaces", "   javascript:alert(1)", true);
        // URL parsers strip leading C0 control characters and spaces, so \x01 and \x1f before the
        // scheme must not hide it.
        row("leading control characters", QString::fromLatin1("\x01\x1f javascript:alert(1)"),
            true);
        row("leading line break and tab", "\n\t javascript:void(0)", true);
        // Tabs and line breaks are removed anywhere in the text before parsing, so "java\tscript:"
        // still reads as javascript:.
        row("tab inside the scheme", "java\tscript:alert(1)", true);
        row("line breaks inside the scheme", "jav\r\nascri\npt:alert(1)", true);
        // A percent-escaped colon does not end a scheme, so there is no javascript: scheme here.
        row("escaped colon", "javascript%3Aalert(1)", false);
        row("a host named javascript", "javascript.example.com/page", false);
        row("longer scheme", "javascripts:alert(1)", false);
        // A space is not stripped inside the text, so "java script" is not a scheme.
        row("space inside the scheme", "java script:alert(1)", false);
        // The scheme is matched in ASCII only: a non-ASCII letter in place of the i does not make
        // a match.
        row("non-ASCII letter in the scheme", QString::fromUtf8("javascr\u0130pt:alert(1)"), false);
        row("in the path", "http://example.com/javascript:alert(1)", false);
        row("bare host", "example.com", false);
        row("web address", "https://example.com/a?b=c#d", false);
        row("bare path", "/tmp/page.html", false);
        row("file address", "file:///tmp/page.html", false);
        row("about", "about:blank", false);
        row("data", "data:text/html,<b>hi</b>", false);
        // Text that is neither a scheme nor a host still takes the refused path, provided
        // isWebAddress rejects what fromUserInput makes of it.
        row("unreadable", "foo bar", false);
    }
    void javaScriptIsRefusedOtherAddressesAreKept()
    {
        QFETCH(QString, text);
        QFETCH(bool, javaScript);
        QCOMPARE(isJavaScriptAddress(text), javaScript);
        const Result<QUrl> url = urlForTypedAddress(text);
        const QUrl before = QUrl::fromUserInput(text);
        // The expected outcome for non-javascript rows comes from isWebAddress applied to
        // fromUserInput's reading, so this test checks that the functions agree, not fixed
        // results.
        if (javaScript || !isWebAddress(before)) {
            QVERIFY(!url.ok());
            QCOMPARE(url.failure().code, errors::NavigateRefused);
            QCOMPARE(url.failure().message,
                     QStringLiteral("The address \"%1\" cannot be opened.").arg(text));
            return;
        }
        QVERIFY(url.ok());
        QCOMPARE(url.value(), before);
    }

    // Only web addresses open; the engine's own pages, some of which crash the page or the
    // whole program, take the path of an address that cannot be opened.
    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("text");
        // An empty expectation means the address is refused.
        QTest::addColumn<QString>("opened");  // empty: refused
        const auto row = [](const char* name, const QString& text, const QString& opened) {
            QTest::newRow(name) << text << opened;
        };
        row("http", "http://example.com/", "http://example.com/");
        row("https", "https://example.com/a?b#c", "https://example.com/a?b#c");
        // A bare host gets http and no trailing slash.
        row("bare host", "example.com", "http://example.com");
        row("file", "file:///tmp/page.html", "file:///tmp/page.html");
        row("bare path", "/tmp/page.html", "file:///tmp/page.html");
        row("data", "data:text/html,hi", "data:text/html,hi");
        row("about:blank", "about:blank", "about:blank");
        // The scheme is lowercased, so ABOUT:blank opens as about:blank.
        row("about:blank in capitals", "ABOUT:blank", "about:blank");
        row("view-source of a web page", "view-source:https://example.com/",
            "view-source:https://example.com/");
        row("view-source of a file", "view-source:file:///tmp/a.html",
            "view-source:file:///tmp/a.html");
        row("browser crash page", "chrome://inducebrowsercrashforrealz", "");
        row("GPU crash page", "chrome://gpucrash", "");
        row("page crash, capitals", "CHROME://crash", "");
        // Spaces around the text do not let a chrome page through.
        row("chrome, spaced", "  chrome://settings ", "");
        row("view-source of a chrome page", "view-source:chrome://crash", "");
        // view-source only wraps a web or file address once; wrapping it again, or wrapping chrome
        // or javascript, is refused.
        row("view-source twice", "view-source:view-source:http://example.com/", "");
        row("view-source of script", "view-source:javascript:alert(1)", "");
        row("other about pages", "about:version", "");
        row("devtools", "devtools://devtools/bundled/inspector.html", "");
        row("the engine's resources", "qrc:/html/page.html", "");
        row("error pages", "chrome-error://chromewebdata/", "");
        row("blob", "blob:http://example.com/1234", "");
        row("filesystem", "filesystem:http://example.com/temporary/x", "");
        row("mail", "mailto:someone@example.com", "");
        row("ftp", "ftp://example.com/file", "");
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        const Result<QUrl> url = urlForTypedAddress(text);
        if (opened.isEmpty()) {
            // On an unexpected success the failure message shows the URL that was let through.
            QVERIFY2(!url.ok(), qPrintable(url.ok() ? url.value().toString() : QString()));
            QCOMPARE(url.failure().code, errors::NavigateRefused);
            return;
        }
        QVERIFY(url.ok());
        // Compared in fully encoded form, so escaping differences show as failures.
        QCOMPARE(url.value().toString(QUrl::FullyEncoded), opened);
    }

    void emptyTextIsNothingToOpen()
    {
        // A null QString is not refused: it gives an empty URL, meaning there is nothing to open.
        const Result<QUrl> url = urlForTypedAddress(QString());
        QVERIFY(url.ok());
        QVERIFY(url.value().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_TypedAddress)
#include "tst_typedaddress.moc"
