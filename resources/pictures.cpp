#include "resources/pictures.h"

#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <array>
#include <cmath>

void initResources()
{
    // Must run at global namespace: the macro declares the generated init function.
    Q_INIT_RESOURCE(resources);
}

namespace pictures {

namespace {
// Index 0 is picture 1. The list keeps all 11 pictures of the window definition;
// pictures 4 and 9 belong to no button.
constexpr std::array<const char*, 11> kPictureFiles = {
    ":/pictures/back.svg",     ":/pictures/forward.svg", ":/pictures/links.svg",
    ":/pictures/go.svg",       ":/pictures/home.svg",    ":/pictures/help.svg",
    ":/pictures/print.svg",    ":/pictures/refresh.svg", ":/pictures/globe-search.svg",
    ":/pictures/siteinfo.svg", ":/pictures/stop.svg",
};
constexpr int kStatusGlobeSize = 20;
}

QIcon picture(int number)
{
    if (number < 1 || number > static_cast<int>(kPictureFiles.size()))
        return {};
    return QIcon(QString::fromLatin1(kPictureFiles[number - 1]));
}

// Window icons come pre-rendered at several sizes: the window manager asks for all of
// them at first show, and drawing the SVG four times there costs start-up time.
namespace {
QIcon iconOfSizes(const char* pattern, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes)
        icon.addFile(QString::fromLatin1(pattern).arg(size), QSize(size, size));
    return icon;
}
}

QIcon appIcon()
{
    return iconOfSizes(":/icons/hicolor/%1x%1/apps/corvalent.png", {16, 32, 48, 64, 128});
}

QIcon form1Icon() { return iconOfSizes(":/icons/form1/form1-%1.png", {16, 32, 48, 64}); }

QPixmap statusGlobe(qreal dpr)
{
    // No screen has a ratio outside this range; a wild value must not ask for a huge pixmap.
    if (!std::isfinite(dpr) || dpr <= 0)
        dpr = 1;
    dpr = std::clamp(dpr, 0.25, 16.0);
    const int side = std::max(1, qRound(kStatusGlobeSize * dpr));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/pictures/status-globe.svg"));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(0, 0, side, side));
    }
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

}
