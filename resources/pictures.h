#pragma once

#include <QIcon>
#include <QPixmap>

// Registers the compiled-in pictures; call once at start, before any picture is used.
void initResources();

namespace pictures {

// The picture list of the toolbars, numbered 1 to 11; any other number gives an empty icon.
QIcon picture(int number);

QIcon appIcon();
QIcon form1Icon();

// The 20x20 picture of the first status-bar panel, drawn for the given device pixel ratio.
QPixmap statusGlobe(qreal dpr);

}
