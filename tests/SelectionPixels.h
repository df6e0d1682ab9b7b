#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>

// How many pixels of a control's picture are drawn in its active highlight colour: a selection
// that is drawn shows in some, a hidden one in none.
inline int drawnSelectionPixels(QWidget* control)
{
    const QColor highlight = control->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage image = control->grab().toImage();
    int pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels += QColor(image.pixel(x, y)) == highlight;
    return pixels;
}
