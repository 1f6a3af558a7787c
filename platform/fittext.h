#pragma once
// Window definitions size their controls for the small system font they were drawn
// with; with a larger default font a caption would be cut off. This shrinks the
// widget's font, in half points down to 6, until the text fits the given width.
#include <QFontMetricsF>
#include <QWidget>

inline void fitTextToWidth(QWidget* widget, const QString& text, int width)
{
    QFont font = widget->font();
    while (QFontMetricsF(font).horizontalAdvance(text) > width && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    if (font != widget->font())
        widget->setFont(font);
}
