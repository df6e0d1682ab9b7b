#pragma once

#include <QString>
#include <QtGlobal>

// Locale-free reading and writing of the numbers that value actions work on.
class NumberText
{
public:
    // The widest output a 64-bit value can need: wider widths are padded to this many digits.
    static constexpr qint64 kMaxWidth = 64;

    // Reads the whole text as an unsigned 64-bit number in radix 2, 8, 10 or 16: digits only, no
    // sign, prefix or blank. Throws InvalidArgumentException for anything else, overflow included.
    static quint64 parseUnsigned(const QString& text, int radix);
    // Digits of value in radix (upper-case hex), padded with zeros to width; a width of 0 or less
    // writes as few digits as needed, and widths beyond kMaxWidth pad to kMaxWidth.
    static QString formatUnsigned(quint64 value, int radix, qint64 width = -1);
    // The same digits written at the end of buffer; the answer views them.
    static QStringView formatUnsigned(quint64 value, int radix, qint64 width, char16_t (&buffer)[kMaxWidth]);
    // Reads a decimal floating-point number (digits, one point, optional sign and exponent).
    static double parseDouble(const QString& text);
    // Writes value with a number format of '#' and '0' digit places, one '.', ',' for digit
    // grouping and literal text around them; an empty format writes the shortest exact form.
    static QString formatDouble(double value, const QString& format);
    // The shortest plain decimal text that reads back to value (no exponent).
    static QString plainDouble(double value);

    static QString radixName(int radix);
};
