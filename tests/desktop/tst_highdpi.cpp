// The main window on a scaled screen (QT_SCALE_FACTOR, under a virtual X server): the
// window definitions hold in logical pixels, the screen shows the toolbar and the tabs
// at their places times the scale, and the pictures are drawn at the screen's resolution.
#include "downloads/downloadswindow.h"
#include "platform/addressbox.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "platform/twips.h"
#include "resources/pictures.h"
#include "support/fakedownload.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <optional>

namespace {

QPoint at(int leftTwips, int topTwips)
{
    return {twips::toPixels(leftTwips), twips::toPixels(topTwips)};
}

bool samePixel(QRgb a, QRgb b)
{
    constexpr int tolerance = 2;
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Compares the fully opaque pixels of `part` with the screen picture at `origin`;
// gives the number of differing pixels, or -1 when `part` does not fit there.
int differences(const QImage& screen, const QImage& part, QPoint origin)
{
    if (!screen.rect().contains(QRect(origin, part.size())))
        return -1;
    int differing = 0;
    for (int y = 0; y < part.height(); ++y) {
        const auto* want = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        const auto* got = reinterpret_cast<const QRgb*>(screen.constScanLine(origin.y() + y));
        for (int x = 0; x < part.width(); ++x)
            if (qAlpha(want[x]) == 255 && !samePixel(want[x], got[origin.x() + x]))
                ++differing;
    }
    return differing;
}

int opaquePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) == 255;
    return n;
}

// Where inside `area` the screen shows `part` exactly, if anywhere.
std::optional<QPoint> find(const QImage& screen, const QImage& part, QRect area)
{
    for (int y = area.top(); y + part.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + part.width() <= area.right() + 1; ++x)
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

QImage argb(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}

class tst_HighDpi : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;
    qreal scale_ = 1;

    // Logical to device pixels on this screen.
    QRect onScreen(const QRect& logical) const
    {
        return {qRound(logical.x() * scale_), qRound(logical.y() * scale_),
                qRound(logical.width() * scale_), qRound(logical.height() * scale_)};
    }
    QRect inWindow(QWidget* w, const QRect& local) const
    {
        return onScreen(QRect(w->mapTo(w->window(), local.topLeft()), local.size()));
    }
    QImage screenshot(frmWeb& w) const { return argb(w.screen()->grabWindow(w.winId())); }

    frmWeb& shownSitePane()
    {
        frmWeb& w = f_->start();
        w.TabStrip1->selectTab(2);
        w.showCentred();
        return w;
    }

private slots:
    void initTestCase()
    {
        scale_ = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
        QVERIFY2(scale_ > 1, "run with QT_SCALE_FACTOR above 1");
        QCOMPARE(qApp->primaryScreen()->devicePixelRatio(), scale_);
    }
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void theWindowKeepsItsLogicalGeometry()
    {
        frmWeb& w = shownSitePane();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.width(), twips::toPixels(11775));
        QCOMPARE(w.height() - w.menuBar()->height(), twips::toPixels(9810));
        QCOMPARE(w.Toolbar1->geometry(), QRect(at(0, 0), twips::rect(0, 0, 11595, 540).size()));
        QCOMPARE(w.Urlbox->pos(), at(840, 1080));
        QCOMPARE(w.TabStrip1->pos(), at(0, 600));
        QCOMPARE(w.Web->widget()->pos(), at(0, 1400));
        QCOMPARE(w.picboxAddress->geometry(), twips::rect(120, 1080, 615, 255));
        for (QToolButton* button : w.Toolbar1->buttons())
            QCOMPARE(button->size(), twips::rect(0, 0, 1080, 540).size());
        // On the screen the window covers its logical size times the scale.
        QTRY_COMPARE(screenshot(w).size(), onScreen(w.rect()).size());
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
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(outer);
        QTRY_COMPARE(w.frameGeometry().size(), outer);
        const float W = outer.width() * 15.0f, H = outer.height() * 15.0f;
        const QSize pane(twips::toPixels(W - 100), twips::toPixels(H - 2290));
        QCOMPARE(w.Web->widget()->size(), pane);
        QCOMPARE(w.TabStrip1->size(), pane);
        QCOMPARE(w.Urlbox->width(), twips::toPixels(W - 3000));
    }

    // Each control is drawn on the screen exactly where its logical place times the
    // scale puts it: its own rendering must be found there pixel for pixel.
    void theScreenShowsToolbarAndTabsInPlace()
    {
        if (scale_ != std::floor(scale_))
            QSKIP("pixel-exact places need a whole scale factor");
        frmWeb& w = shownSitePane();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The tab strip lies behind the address box: only its tab row is in view.
        const QRect tabRow(0, 0, w.TabStrip1->width(), w.Urlbox->y() - w.TabStrip1->y());
        const QImage toolbar = argb(w.Toolbar1->grab());
        const QImage tabs = argb(w.TabStrip1->grab(tabRow));
        QCOMPARE(toolbar.size(), onScreen(w.Toolbar1->rect()).size());
        // Only opaque pixels are compared: most of each must be.
        QVERIFY(opaquePixels(toolbar) > toolbar.width() * toolbar.height() / 2);
        QVERIFY(opaquePixels(tabs) > tabs.width() * tabs.height() / 2);
        QTRY_COMPARE(differences(screenshot(w), toolbar, inWindow(w.Toolbar1, {}).topLeft()), 0);
        QCOMPARE(differences(screenshot(w), tabs, inWindow(w.TabStrip1, tabRow).topLeft()), 0);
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
        downloads->resize(width, 380);
        QVERIFY(QTest::qWaitForWindowExposed(downloads));
        QTRY_COMPARE(downloads->width(), qMax(width, downloads->minimumWidth()));
        // The window on the screen is that wide, times the scale.
        QTRY_COMPARE(argb(downloads->screen()->grabWindow(downloads->winId())).width(),
                     onScreen(downloads->rect()).width());

        auto* scroll = downloads->findChild<QScrollArea*>();
        QVERIFY(scroll);
        const auto inWindow = [downloads](const QWidget* widget) {
            return QRect(widget->mapTo(downloads, QPoint(0, 0)), widget->size());
        };
        const auto inView = [&] {
            const QRect view = inWindow(scroll->viewport());
            for (DownloadRow* row : downloads->rows())
                for (QPushButton* b : row->buttons())
                    if (b->isVisibleTo(row)
                        && (inWindow(b).left() < view.left() || inWindow(b).right() > view.right()))
                        return false;
            return view.right() < downloads->width();
        };
        QTRY_VERIFY(inView());
        for (DownloadRow* row : downloads->rows())
            QVERIFY(row->name->shownText().size() < row->name->text().size());
    }

    // A picture drawn from a 16-pixel bitmap and enlarged would not match these.
    void picturesAreDrawnAtTheScreensResolution()
    {
        frmWeb& w = shownSitePane();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int pictureOf[] = {1, 2, 11, 8, 5, 10, 3, 7, 6};
        const QList<QToolButton*> buttons = w.Toolbar1->buttons();
        QCOMPARE(buttons.size(), 9);
        QImage shot;
        for (int i = 0; i < buttons.size(); ++i) {
            const QIcon icon = pictures::picture(pictureOf[i]);
            const QImage sharp = argb(icon.pixmap(QSize(16, 16), scale_));
            QCOMPARE(sharp.size(), onScreen(QRect(0, 0, 16, 16)).size());
            const QRect button = inWindow(buttons[i], buttons[i]->rect());
            std::optional<QPoint> found;
            QTRY_VERIFY2((found = find(shot = screenshot(w), sharp, button)).has_value(),
                         qPrintable(buttons[i]->objectName()));
            const QImage enlarged =
                argb(icon.pixmap(QSize(16, 16), 1.0))
                    .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QVERIFY(differences(shot, enlarged, *found) > 0);
        }

        QLabel* globe = nullptr;
        for (QLabel* label : w.StatusBar1->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                globe = label;
        QVERIFY(globe);
        // The status bar is lower than the picture: only its visible part can be compared.
        const QRect visible = globe->visibleRegion().boundingRect();
        QVERIFY(visible.height() > globe->height() / 2);
        const QImage drawn = argb(pictures::statusGlobe(scale_)).copy(onScreen(visible));
        QVERIFY(find(shot, drawn, inWindow(globe, visible)));
    }
};

QTEST_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
