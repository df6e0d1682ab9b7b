#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// Measures text for the match layout. The canvas measures with the font it draws with; tests give
// fixed widths, so the layout can be checked to the pixel.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    virtual double textWidth(const QString& text) const = 0;
    virtual double textHeight() const = 0;
};

class FontTextMeasurer : public TextMeasurer
{
public:
    explicit FontTextMeasurer(const QFont& font) : mMetrics(font) {}
    double textWidth(const QString& text) const override { return mMetrics.horizontalAdvance(text); }
    double textHeight() const override { return mMetrics.height(); }

private:
    QFontMetricsF mMetrics;
};
