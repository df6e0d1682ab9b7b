#pragma once

#include "designer/TextMeasurer.h"

#include <QList>

// Every character (code point) is 8 wide and a line of text 16 high, so layouts can be checked
// to the pixel.
class FixedMeasurer : public TextMeasurer
{
public:
    static constexpr double kCharWidth = 8.0;
    static constexpr double kHeight = 16.0;
    double textWidth(const QString& text) const override { return kCharWidth * double(text.toUcs4().size()); }
    double textHeight() const override { return kHeight; }
};
