// The compiled-in pictures: every one there at its size for both screen scales, each the
// rendering of its own SVG source, and nothing but PNGs to decode at start.
#include "resources/pictures.h"

#include <QByteArray>
#include <QFile>
#include <QTest>

#include <cstdlib>

namespace {

// Opaque pixels, and the largest difference of any channel between two pixbufs of one
// size, both read as straight RGBA.
int opaquePixels(GdkPixbuf* p)
{
    // Counts pixels whose fourth byte is 255. This assumes four 8-bit channels per pixel, with the
    // alpha last.
    int n = 0;
    // Rows are addressed through the rowstride because a row may be padded past width * 4 bytes.
    const int stride = gdk_pixbuf_get_rowstride(p);
    const guchar* pixels = gdk_pixbuf_read_pixels(p);
    for (int y = 0; y < gdk_pixbuf_get_height(p); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(p); ++x)
            n += pixels[y * stride + x * 4 + 3] == 255;
    return n;
}

// Walks width * 4 channel bytes per row of a, using a's dimensions for both pixbufs; a red channel
// of 200 against 195 gives 5.
int largestDifference(GdkPixbuf* a, GdkPixbuf* b)
{
    int largest = 0;
    const int strideA = gdk_pixbuf_get_rowstride(a);
    const int strideB = gdk_pixbuf_get_rowstride(b);
    const guchar* pa = gdk_pixbuf_read_pixels(a);
    const guchar* pb = gdk_pixbuf_read_pixels(b);
    for (int y = 0; y < gdk_pixbuf_get_height(a); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(a) * 4; ++x)
            largest = std::max(largest, std::abs(pa[y * strideA + x] - pb[y * strideB + x]));
    return largest;
}

QList<int> sizesOf(GList* icons)
{
    QList<int> sizes;
    // The list order is kept, so the result compares directly against the expected sizes in order.
    for (GList* i = icons; i; i = i->next) {
        auto* icon = static_cast<GdkPixbuf*>(i->data);
        // A square icon gives its side; any other its negated height.
        const int w = gdk_pixbuf_get_width(icon);
        sizes << (w == gdk_pixbuf_get_height(icon) ? w : -gdk_pixbuf_get_height(icon));
    }
    return sizes;
}

void collectPaths(const QByteArray& folder, QList<QByteArray>& paths)
{
    // Errors are not collected; a failed lookup gives a null array, which the loop condition
    // skips.
    char** children = g_resource_enumerate_children(pictures::bundle(), folder.constData(),
                                                     G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    for (char** c = children; c && *c; ++c) {
        const QByteArray path = folder + *c;
        // Resource enumeration marks folders with a trailing '/', and the recursion descends into
        // each one, so only leaf paths are collected.
        if (path.endsWith('/'))
            collectPaths(path, paths);
        else
            paths << path;
    }
    g_strfreev(children);
}

}

class tst_Pictures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The picture list of the window definition, by number, and the SVG each is drawn from.
    void picturesAtBothScales_data()
    {
        // Numbered rows 1 to 11 take their names from names[n - 1]. Number 0 marks the status
        // globe, which is fetched through its own call.
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("svg");
        const char* const names[] = {"back",    "forward",      "links",    "go",
                                     "home",    "help",         "print",    "refresh",
                                     "globe-search", "siteinfo", "stop"};
        for (int n = 1; n <= 11; ++n)
            QTest::addRow("%d %s", n, names[n - 1]) << n << QString::fromLatin1(names[n - 1]);
        QTest::newRow("status globe") << 0 << QStringLiteral("status-globe");
    }
    void picturesAtBothScales()
    {
        QFETCH(int, number);
        QFETCH(QString, svg);
        // The status globe is 20 logical pixels; the numbered pictures are 16.
        const int logical = number == 0 ? 20 : 16;
        for (int scale : {1, 2, 3}) {
            GdkPixbuf* p =
                number == 0 ? pictures::statusGlobe(scale) : pictures::picture(number, scale);
            QVERIFY(p);
            // The scale is capped at 2, so scale 3 must give the same size as scale 2: 16, 32, 32
            // pixels, or 20, 40, 40 for the globe.
            const int pixels = logical * std::min(scale, 2);
            QCOMPARE(gdk_pixbuf_get_width(p), pixels);
            QCOMPARE(gdk_pixbuf_get_height(p), pixels);
            QVERIFY(gdk_pixbuf_get_has_alpha(p));
            // Integer division: a 32-pixel picture needs more than 1024 / 10 = 102 fully opaque
            // pixels, which rules out a blank image.
            QVERIFY(opaquePixels(p) > pixels * pixels / 10);

            // Drawn from its own source at that size, not enlarged from a smaller one.
            const QString file = QStringLiteral(CORV_SOURCE_DIR "/resources/pictures/") + svg
                                 + QStringLiteral(".svg");
            QVERIFY(QFile::exists(file));
            GError* error = nullptr;
            // The SVG is rendered straight at the target size, so the comparison fails if the
            // compiled picture was scaled up from a smaller rendering.
            GdkPixbuf* fromSource = gdk_pixbuf_new_from_file_at_size(
                QFile::encodeName(file).constData(), pixels, pixels, &error);
            if (!fromSource)
                QSKIP(qPrintable(QStringLiteral("no SVG loader for the comparison: %1")
                                     .arg(QString::fromUtf8(error->message))));
            // The tolerance allows up to 8 per channel for rendering differences between the build
            // and this loader.
            QVERIFY2(largestDifference(p, fromSource) <= 8, qPrintable(file));
            g_object_unref(fromSource);
        }
        // Decoded once: the same picture is the same pixbuf.
        if (number > 0)
            QCOMPARE(pictures::picture(number, 1), pictures::picture(number, 1));
    }

    void numbersOutsideTheListGiveNothing_data()
    {
        QTest::addColumn<int>("number");
        // 0 and 12 sit just outside the range 1 to 11; -1 and INT_MAX check that no arithmetic on
        // the number goes out of range.
        QTest::newRow("0") << 0;
        QTest::newRow("12") << 12;
        QTest::newRow("negative") << -1;
        QTest::newRow("huge") << std::numeric_limits<int>::max();
    }
    void numbersOutsideTheListGiveNothing()
    {
        QFETCH(int, number);
        QVERIFY(!pictures::picture(number, 1));
        QVERIFY(!pictures::picture(number, 2));
    }

    void windowIconsAtTheSizesAsked_data()
    {
        QTest::addColumn<bool>("program");
        QTest::addColumn<QList<int>>("sizes");
        // The program icons run up to 128 pixels; the dialog's icons stop at 64.
        QTest::newRow("program") << true << QList<int>{16, 32, 48, 64, 128};
        QTest::newRow("Save Password") << false << QList<int>{16, 32, 48, 64};
    }
    void windowIconsAtTheSizesAsked()
    {
        QFETCH(bool, program);
        GList* icons = program ? pictures::appIcons() : pictures::form1Icons();
        QTEST(sizesOf(icons), "sizes");
        for (GList* i = icons; i; i = i->next)
            QVERIFY(opaquePixels(static_cast<GdkPixbuf*>(i->data)) > 0);
        // The two calls must return distinct lists, even though both sets share their smaller
        // sizes.
        QCOMPARE(pictures::appIcons() == pictures::form1Icons(), false);
    }

    // What start-up decodes is PNG only: no SVG is drawn while the program runs.
    void onlyPngsAreCompiledIn()
    {
        QList<QByteArray> paths;
        collectPaths("/corvalent/", paths);
        // Eleven numbered pictures plus the status globe, at two scales, plus five program icons
        // and four dialog icons: 24 + 5 + 4 = 33 resources.
        QCOMPARE(paths.size(), 12 * 2 + 5 + 4);
        for (const QByteArray& path : paths) {
            GBytes* bytes = g_resource_lookup_data(pictures::bundle(), path.constData(),
                                                   G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
            QVERIFY(bytes);
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
            // The first eight bytes must be the standard PNG signature, so any SVG or other format
            // bundled in fails here.
            QVERIFY2(size > 8 && QByteArray(data, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8),
                     path.constData());
            g_bytes_unref(bytes);
        }
    }
};

QTEST_GUILESS_MAIN(tst_Pictures)
#include "tst_pictures.moc"
