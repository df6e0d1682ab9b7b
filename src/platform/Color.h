#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

class QColor;

// A colour as the system stores it: red, green, blue and a transparency byte where 0 is opaque
// (the inverse of Qt's alpha). Convert to QColor only where a widget or painter needs it.
class Color
{
public:
    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t transparency = 0)
        : mRed(red), mGreen(green), mBlue(blue), mTransparency(transparency)
    {
    }

    // 0xRRGGBBAA, the byte order of the saved text form.
    static constexpr Color fromRgba(std::uint32_t value)
    {
        return Color(std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                     std::uint8_t(value));
    }
    constexpr std::uint32_t rgba() const
    {
        return (std::uint32_t(mRed) << 24) | (std::uint32_t(mGreen) << 16) | (std::uint32_t(mBlue) << 8) |
               std::uint32_t(mTransparency);
    }

    constexpr std::uint8_t red() const { return mRed; }
    constexpr std::uint8_t green() const { return mGreen; }
    constexpr std::uint8_t blue() const { return mBlue; }
    constexpr std::uint8_t transparency() const { return mTransparency; }

    // Eight upper-case hex digits RRGGBBAA, as the preferences and analysis files store colours.
    QString toHexString() const;
    // Reads the eight-digit form; any other length, or a pair that is not hex, reads as 0 for
    // the whole colour (opaque black), as old files expect.
    static Color fromHexString(const QString& text);

    // "#RRGGBB" (transparency dropped), the form HTML pages and style sheets take.
    QString toHtmlString() const;
    // "&cRRGGBBAA", the literal form of the script language; "&c" with six digits reads as opaque.
    QString toLiteralString() const;
    // Accepts "RRGGBBAA", "RRGGBB", "#RRGGBB", "#RRGGBBAA", "&cRRGGBB", "&cRRGGBBAA" and "&hRRGGBBAA".
    // Returns false and leaves out untouched when the text is none of them.
    static bool parse(const QString& text, Color& out);

    QColor toQColor() const;
    static Color fromQColor(const QColor& color);

    friend constexpr bool operator==(const Color& a, const Color& b) { return a.rgba() == b.rgba(); }
    friend constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }

private:
    std::uint8_t mRed = 0;
    std::uint8_t mGreen = 0;
    std::uint8_t mBlue = 0;
    std::uint8_t mTransparency = 0;
};

Q_DECLARE_METATYPE(Color)
