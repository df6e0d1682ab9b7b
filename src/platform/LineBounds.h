#pragma once

#include <QtGlobal>

// The box of one line drawn by a line view's last frame, with the line drawn in it; the hit test
// walks these in order. All four edges belong to the box.
template <typename Line> struct LineBounds
{
    double topLeftX = 0;
    double topLeftY = 0;
    double bottomRightX = 0;
    qint64 bottomRightY = 0;
    Line lineDesc;

    bool contains(double x, double y) const
    {
        return x >= topLeftX && x <= bottomRightX && y >= topLeftY && y <= double(bottomRightY);
    }
};
