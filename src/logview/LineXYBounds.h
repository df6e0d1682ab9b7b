#pragma once

#include "logview/LogLineSource.h"

// The box of one line drawn by the log view's last frame; the hit test walks these in order.
struct LineXYBounds
{
    double topLeftX = 0;
    double topLeftY = 0;
    double bottomRightX = 0;
    qint64 bottomRightY = 0;
    LogLine lineDesc;

    bool contains(double x, double y) const
    {
        return x >= topLeftX && x <= bottomRightX && y >= topLeftY && y <= double(bottomRightY);
    }
};
