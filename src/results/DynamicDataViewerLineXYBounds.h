#pragma once

#include "logfile/LineDescriptor.h"

#include <memory>

// The box of one display sub-line drawn by the results viewer's last frame, with the result line
// drawn in it. All four edges belong to the box.
struct DynamicDataViewerLineXYBounds
{
    double topLeftX = 0;
    double topLeftY = 0;
    double bottomRightX = 0;
    qint64 bottomRightY = 0;
    std::shared_ptr<LineDescriptor> lineDesc;

    bool contains(double x, double y) const
    {
        return x >= topLeftX && x <= bottomRightX && y >= topLeftY && y <= double(bottomRightY);
    }
};
