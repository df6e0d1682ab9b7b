/*
 * Converts colours between four bytes, hex text and QColor. Both text readers go through readHex,
 * which relies on them to check the length first; the writers build their text from hexPair, so a
 * byte always takes two digits. Transparency is turned round only at the QColor conversions.
 */
#include "platform/Color.h"

#include <QColor>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Reads exactly 2*count hex digits from text at offset; false on any non-hex character.
bool readHex(QStringView text, qsizetype offset, int count, std::uint8_t* out)
{
    // Pairs before a bad one are already in out when this fails, so callers read into a local
    // array.
    for (int i = 0; i < count; ++i) {
        const int high = hexDigit(text[offset + 2 * i]);
        const int low = hexDigit(text[offset + 2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = std::uint8_t(high * 16 + low);
    }
    return true;
}

QString hexPair(std::uint8_t value)
{
    // Width 2 with a zero fill keeps the digits aligned: 10 gives "0A", not "A".
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString Color::toHexString() const
{
    return hexPair(mRed) + hexPair(mGreen) + hexPair(mBlue) + hexPair(mTransparency);
}

Color Color::fromHexString(const QString& text)
{
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    if (text.size() != 8 || !readHex(text, 0, 4, bytes))
        return Color();
    return Color(bytes[0], bytes[1], bytes[2], bytes[3]);
}

QString Color::toHtmlString() const
{
    return QLatin1Char('#') + hexPair(mRed) + hexPair(mGreen) + hexPair(mBlue);
}

QString Color::toLiteralString() const
{
    return QStringLiteral("&c") + toHexString();
}

bool Color::parse(const QString& text, Color& out)
{
    QStringView digits(text);
    digits = digits.trimmed();
    // At most one prefix comes off: "&cFF000080" leaves eight digits, while "##FF0000" leaves
    // seven characters and is refused.
    if (digits.startsWith(QLatin1Char('#')))
        digits = digits.mid(1);
    else if (digits.startsWith(QLatin1String("&c"), Qt::CaseInsensitive) ||
             digits.startsWith(QLatin1String("&h"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    // The fourth byte stays 0 for six digits, which makes the colour opaque.
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    if (digits.size() == 6) {
        if (!readHex(digits, 0, 3, bytes))
            return false;
    } else if (digits.size() == 8) {
        if (!readHex(digits, 0, 4, bytes))
            return false;
    } else {
        return false;
    }
    out = Color(bytes[0], bytes[1], bytes[2], bytes[3]);
    return true;
}

QColor Color::toQColor() const
{
    // Transparency 0 becomes alpha 255, and 64 becomes 191.
    return QColor(mRed, mGreen, mBlue, 255 - mTransparency);
}

Color Color::fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return Color(std::uint8_t(rgb.red()), std::uint8_t(rgb.green()), std::uint8_t(rgb.blue()),
                 std::uint8_t(255 - rgb.alpha()));
}
