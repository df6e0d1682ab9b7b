#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

// Measures text for the match layout. The canvas measures with the font it draws with; tests give
// fixed widths, so the layout can be checked to the pixel.
class TextMeasurer
{
public:
    virtual ~TextMeasurer() = default;
    virtual double textWidth(const QString& text) const = 0;
    virtual double textHeight() const = 0;
    // The advance of one character alone: a cheap first guess at where a text reaches a width,
    // which textWidth then settles.
    virtual double characterWidth(char32_t character) const
    {
        return textWidth(QString::fromUcs4(&character, 1));
    }
};

class FontTextMeasurer : public TextMeasurer
{
public:
    explicit FontTextMeasurer(const QFont& font) : mMetrics(font) {}
    // A layout measures the piece it cuts more than once; measuring is the costly part (shaping),
    // so widths already taken are kept for the life of the measurer, which is one layout.
    double textWidth(const QString& text) const override
    {
        auto found = mTextWidths.constFind(text);
        if (found != mTextWidths.constEnd())
            return *found;
        if (mTextWidths.size() > kMaxKeptWidths)
            mTextWidths.clear();
        return *mTextWidths.insert(text, mMetrics.horizontalAdvance(text));
    }
    double textHeight() const override { return mMetrics.height(); }
    double characterWidth(char32_t character) const override
    {
        auto found = mCharacterWidths.constFind(character);
        if (found == mCharacterWidths.constEnd())
            found = mCharacterWidths.insert(character, TextMeasurer::characterWidth(character));
        return *found;
    }

private:
    static constexpr qsizetype kMaxKeptWidths = 4096;

    QFontMetricsF mMetrics;
    mutable QHash<QString, double> mTextWidths;
    mutable QHash<char32_t, double> mCharacterWidths;
};
