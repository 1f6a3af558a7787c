// The main window on a scaled screen (GDK_SCALE=2) and with the desktop's text larger
// (GDK_DPI_SCALE=1.5, what GTK 3 gives a desktop set to 1.5x: it scales by whole factors
// only, and fractions by text size). Either way the window definition holds in logical
// pixels; on a scaled screen the screen shows the toolbar and the tabs at their places times
// the scale, the pictures are drawn at the screen's resolution, and every row of the
// Downloads window keeps its buttons in view.
#include "controls/addressboxwidget.h"
#include "controls/findbarwidget.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "controls/toolbar.h"
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "platform/twips.h"
#include "resources/pictures.h"
#include "support/fakedownload.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {

QSize sized(int widthTwips, int heightTwips)
{
    return {twips::toPixels(float(widthTwips)), twips::toPixels(float(heightTwips))};
}

QPoint at(int leftTwips, int topTwips)
{
    return {twips::toPixels(float(leftTwips)), twips::toPixels(float(topTwips))};
}

QSize allocated(GtkWidget* w)
{
    return {gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
}

// Pixels as 0xAARRGGBB, not premultiplied.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<quint32> pixels;

    bool isNull() const { return pixels.empty(); }
    QSize size() const { return {width, height}; }
    QRect rect() const { return {0, 0, width, height}; }
    quint32 pixel(int x, int y) const { return pixels[size_t(y) * width + x]; }
    Image copy(int x, int y, int w, int h) const
    {
        Image part{w, h, std::vector<quint32>(size_t(w) * h)};
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                part.pixels[size_t(row) * w + col] = pixel(x + col, y + row);
        return part;
    }
};

int alpha(quint32 p) { return int(p >> 24); }

Image fromPixbuf(GdkPixbuf* pixbuf)
{
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf)
                          ? GDK_PIXBUF(g_object_ref(pixbuf))
                          : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    Image image{gdk_pixbuf_get_width(rgba), gdk_pixbuf_get_height(rgba), {}};
    image.pixels.resize(size_t(image.width) * image.height);
    const guchar* data = gdk_pixbuf_get_pixels(rgba);
    const int stride = gdk_pixbuf_get_rowstride(rgba);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const guchar* p = data + y * stride + x * 4;
            image.pixels[size_t(y) * image.width + x] =
                quint32(p[3]) << 24 | quint32(p[0]) << 16 | quint32(p[1]) << 8 | p[2];
        }
    g_object_unref(rgba);
    return image;
}

// What the X server shows of the window, in device pixels.
Image screenshot(GtkWidget* window)
{
    realinput::settle();
    GdkWindow* gdk = gtk_widget_get_window(window);
    const int scale = gdk_window_get_scale_factor(gdk);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk),
                                                 gdk_window_get_height(gdk));
    if (!shot)
        return {};
    Image image = fromPixbuf(shot);
    g_object_unref(shot);
    // A GDK that gives the window's logical size is no use for a pixel comparison.
    return image.width == gdk_window_get_width(gdk) * scale ? image : Image();
}

// The widget drawn by itself at the screen's scale, as GTK draws it into the window.
Image rendering(GtkWidget* widget, int scale)
{
    const int w = gtk_widget_get_allocated_width(widget);
    const int h = gtk_widget_get_allocated_height(widget);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, w * scale, h * scale);
    cairo_surface_destroy(surface);
    Image image = fromPixbuf(pixbuf);
    g_object_unref(pixbuf);
    return image;
}

Image enlarged(GdkPixbuf* picture, int size)
{
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(picture, size, size, GDK_INTERP_BILINEAR);
    Image image = fromPixbuf(scaled);
    g_object_unref(scaled);
    return image;
}

bool samePixel(quint32 a, quint32 b)
{
    constexpr int tolerance = 2;
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// Compares the fully opaque pixels of `part` with the screen picture at `origin`; gives the
// number of differing pixels, or -1 when `part` does not fit there.
int differences(const Image& screen, const Image& part, QPoint origin)
{
    if (!screen.rect().contains(QRect(origin, part.size())))
        return -1;
    int differing = 0;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x) {
            const quint32 want = part.pixel(x, y);
            if (alpha(want) == 255
                && !samePixel(want, screen.pixel(origin.x() + x, origin.y() + y)))
                ++differing;
        }
    return differing;
}

int opaquePixels(const Image& image)
{
    int n = 0;
    for (quint32 p : image.pixels)
        n += alpha(p) == 255;
    return n;
}

// Where inside `area` the screen shows `part` exactly, if anywhere.
std::optional<QPoint> find(const Image& screen, const Image& part, QRect area)
{
    for (int y = area.top(); y + part.height <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + part.width <= area.right() + 1; ++x)
            if (differences(screen, part, {x, y}) == 0)
                return QPoint(x, y);
    return std::nullopt;
}

// A file name of 170 characters, as reports and exports often have.
QString longFileName(const QString& start)
{
    QString name = start;
    while (name.size() < 166)
        name += QStringLiteral(" backlink and referral traffic export");
    return name.left(166) + QStringLiteral(".csv");
}

}

class tst_HighDpi : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;
    int scale_ = 1;

    QRect onScreen(const QRect& logical) const
    {
        return {logical.x() * scale_, logical.y() * scale_, logical.width() * scale_,
                logical.height() * scale_};
    }
    frmWeb& shownSitePane()
    {
        frmWeb& w = f_->start();
        w.TabStrip1->selectTab(2);
        w.showCentred();
        [&] { QVERIFY(realinput::activate(GTK_WIDGET(w.window()))); }();
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        scale_ = gdk_monitor_get_scale_factor(
            gdk_display_get_primary_monitor(gdk_display_get_default()));
        const bool largerText = qEnvironmentVariable("GDK_DPI_SCALE").toDouble() > 1;
        QVERIFY2(scale_ > 1 || largerText, "run with GDK_SCALE=2 or GDK_DPI_SCALE=1.5");
    }
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void theWindowKeepsItsLogicalGeometry()
    {
        frmWeb& w = shownSitePane();
        GtkWidget* window = GTK_WIDGET(w.window());
        QCOMPARE(gtk_widget_get_scale_factor(window), scale_);
        QTRY_COMPARE(gtk_widget_get_allocated_width(window), twips::toPixels(11775.0f));
        QCOMPARE(gtk_widget_get_allocated_height(window)
                     - gtk_widget_get_allocated_height(w.menus()->widget()),
                 twips::toPixels(9810.0f));
        const QRect toolbar = windowlookup::boxInWindow(w.Toolbar1->widget());
        const QRect menuBar = windowlookup::boxInWindow(w.menus()->widget());
        const QPoint client(0, menuBar.bottom() + 1);
        QCOMPARE(toolbar, QRect(client + at(0, 0), sized(11595, 540)));
        QCOMPARE(windowlookup::boxInWindow(w.Urlbox->widget()).topLeft(), client + at(840, 1080));
        QCOMPARE(windowlookup::boxInWindow(w.TabStrip1->widget()).topLeft(), client + at(0, 600));
        QCOMPARE(windowlookup::boxInWindow(w.WebFindBar->area()).topLeft(), client + at(0, 1400));
        QCOMPARE(windowlookup::boxInWindow(w.picboxAddress),
                 QRect(client + at(120, 1080), sized(615, 255)));
        for (GtkWidget* button : w.Toolbar1->buttons())
            QCOMPARE(allocated(button), sized(1080, 540));
        // The captions fit their buttons: shrunk, or cut with an ellipsis, never spilling over.
        for (GtkWidget* button : w.Toolbar1->buttons()) {
            GtkWidget* label = gtk_tool_button_get_label_widget(GTK_TOOL_BUTTON(button));
            PangoRectangle drawn;
            pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(label)), nullptr, &drawn);
            QVERIFY2(drawn.width <= gtk_widget_get_allocated_width(button),
                     gtk_widget_get_name(button));
        }
        // On the screen the window covers its logical size times the scale.
        GdkWindow* gdk = gtk_widget_get_window(window);
        QCOMPARE(gdk_window_get_scale_factor(gdk), scale_);
        const Image shot = screenshot(window);
        if (!shot.isNull())
            QCOMPARE(shot.size(), onScreen(QRect(QPoint(), allocated(window))).size());
    }

    void resizingFollowsTheTwipsArithmetic_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::newRow("larger") << QSize(1000, 760);
        QTest::newRow("smaller") << QSize(640, 480);
    }
    void resizingFollowsTheTwipsArithmetic()
    {
        QFETCH(QSize, outer);
        frmWeb& w = shownSitePane();
        gtk_window_resize(w.window(), outer.width(), outer.height());
        QTRY_COMPARE(allocated(GTK_WIDGET(w.window())), outer);
        const float W = outer.width() * 15.0f, H = outer.height() * 15.0f;
        const QSize pane(twips::toPixels(W - 100), twips::toPixels(H - 2290));
        QTRY_COMPARE(allocated(w.WebFindBar->area()), pane);
        QCOMPARE(allocated(w.TabStrip1->widget()), pane);
        QCOMPARE(gtk_widget_get_allocated_width(w.Urlbox->widget()), twips::toPixels(W - 3000));
    }

    // Each control is drawn on the screen exactly where its logical place times the scale
    // puts it: its own rendering must be found there pixel for pixel.
    void theScreenShowsToolbarAndTabsInPlace()
    {
        if (scale_ == 1)
            QSKIP("the places on the screen are those of a scaled screen");
        frmWeb& w = shownSitePane();
        GtkWidget* window = GTK_WIDGET(w.window());
        Image shot;
        QTRY_VERIFY(!(shot = screenshot(window)).isNull());
        const Image toolbar = rendering(w.Toolbar1->widget(), scale_);
        QCOMPARE(toolbar.size(), onScreen(QRect(QPoint(), allocated(w.Toolbar1->widget()))).size());
        // The tab strip lies behind the address box: only its tab row is in view (less the
        // line the address box's button draws above itself).
        const QRect tabs = windowlookup::boxInWindow(w.TabStrip1->widget());
        const int tabRowHeight =
            windowlookup::boxInWindow(w.Urlbox->widget()).top() - tabs.top() - 1;
        const Image tabRow = rendering(w.TabStrip1->widget(), scale_)
                                 .copy(0, 0, tabs.width() * scale_, tabRowHeight * scale_);
        // Only opaque pixels are compared: most of each must be.
        QVERIFY(opaquePixels(toolbar) > toolbar.width * toolbar.height / 2);
        QVERIFY(opaquePixels(tabRow) > tabRow.width * tabRow.height / 4);
        QTRY_COMPARE(
            differences(shot = screenshot(window), toolbar,
                        onScreen(windowlookup::boxInWindow(w.Toolbar1->widget())).topLeft()),
            0);
        QCOMPARE(differences(shot, tabRow, onScreen(tabs).topLeft()), 0);
    }

    // Long names are shortened, not the buttons pushed out of the window, at the narrowest
    // width the window allows and as it opens.
    void downloadsRowsKeepTheirButtonsInView_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrowest") << 1;
        QTest::newRow("as opened") << 520;
    }
    void downloadsRowsKeepTheirButtonsInView()
    {
        QFETCH(int, width);
        frmWeb& w = shownSitePane();
        const QString folder = QStringLiteral("/tmp/exports/");
        auto* finished = new FakeDownload(folder + longFileName("Finished"));
        auto* failed = new FakeDownload(folder + longFileName("Failed"));
        f_->web->fireDownloadAccepted(finished);
        f_->web->fireDownloadAccepted(failed);
        f_->web->fireDownloadAccepted(new FakeDownload(folder + longFileName("Running")));
        finished->set(DownloadItem::State::Finished, 1000, 1000);
        failed->set(DownloadItem::State::Failed, 0, 0, QStringLiteral("Network failed"));
        DownloadsWindow* downloads = w.downloads();
        GtkWidget* window = GTK_WIDGET(downloads->window());
        QVERIFY(realinput::activate(window));
        int minimum = 0;
        gtk_widget_get_preferred_width(window, &minimum, nullptr);
        gtk_window_resize(downloads->window(), width, 380);
        QTRY_COMPARE(gtk_widget_get_allocated_width(window), qMax(width, minimum));
        // The window on the screen is that wide, times the scale.
        const Image shot = screenshot(window);
        if (!shot.isNull())
            QCOMPARE(shot.width, qMax(width, minimum) * scale_);

        GtkWidget* scroll = windowlookup::findByName(window, QStringLiteral("downloadScroll"));
        QVERIFY(scroll);
        const auto inView = [&] {
            const QRect view = windowlookup::boxInWindow(scroll);
            for (DownloadRow* row : downloads->rows())
                for (GtkWidget* b : row->buttons())
                    if (gtk_widget_get_visible(b)) {
                        const QRect box = windowlookup::boxInWindow(b);
                        if (box.left() < view.left() || box.right() > view.right())
                            return false;
                    }
            return view.right() < gtk_widget_get_allocated_width(window);
        };
        QTRY_VERIFY(inView());
        for (DownloadRow* row : downloads->rows()) {
            PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(row->name));
            QVERIFY(pango_layout_is_ellipsized(layout));
        }
    }

    // A picture drawn from a 16-pixel bitmap and enlarged would not match these.
    void picturesAreDrawnAtTheScreensResolution()
    {
        if (scale_ == 1)
            QSKIP("pictures for a scaled screen");
        frmWeb& w = shownSitePane();
        GtkWidget* window = GTK_WIDGET(w.window());
        const int pictureOf[] = {1, 2, 11, 8, 5, 10, 3, 7, 6};
        const QList<GtkWidget*> buttons = w.Toolbar1->buttons();
        QCOMPARE(buttons.size(), 9);
        Image shot;
        for (int i = 0; i < buttons.size(); ++i) {
            const Image sharp = fromPixbuf(pictures::picture(pictureOf[i], scale_));
            QCOMPARE(sharp.size(), QSize(16 * scale_, 16 * scale_));
            const QRect button = onScreen(windowlookup::boxInWindow(buttons[i]));
            std::optional<QPoint> found;
            QTRY_VERIFY2((found = find(shot = screenshot(window), sharp, button)).has_value(),
                         gtk_widget_get_name(buttons[i]));
            const Image blurred = enlarged(pictures::picture(pictureOf[i], 1), sharp.width);
            QVERIFY(differences(shot, blurred, *found) > 0);
        }
        // The status bar is lower than the picture: only its visible part can be compared.
        GtkWidget* panel = windowlookup::findByName(w.StatusBar1->widget(), "StatusBar1.panel1");
        QVERIFY(panel);
        const QRect visible = onScreen(windowlookup::boxInWindow(panel));
        const Image globe = fromPixbuf(pictures::statusGlobe(scale_));
        const int rows = qMin(globe.height, visible.height());
        QVERIFY(rows > globe.height / 2);
        QVERIFY(find(shot, globe.copy(0, 0, globe.width, rows), visible));
    }
};

CORV_GTK_TEST_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
