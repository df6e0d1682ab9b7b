#include "actions/NumberText.h"

#include "platform/DigitGroups.h"
#include "platform/Exceptions.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Digit values of the ASCII characters, 99 for a character that is no digit in any radix: one
// look-up per character instead of three range tests that hex text keeps mispredicting.
constexpr auto kDigitValues = [] {
    std::array<quint8, 128> values{};
    for (int c = 0; c < 128; ++c)
        values[size_t(c)] = c >= '0' && c <= '9'   ? quint8(c - '0')
                            : c >= 'a' && c <= 'z' ? quint8(c - 'a' + 10)
                            : c >= 'A' && c <= 'Z' ? quint8(c - 'A' + 10)
                                                   : quint8(99);
    return values;
}();

// "00" to "99", the two digits of each pair one after the other.
constexpr auto kDigitPairs = [] {
    std::array<char16_t, 200> pairs{};
    for (int n = 0; n < 100; ++n) {
        pairs[size_t(2 * n)] = char16_t(u'0' + n / 10);
        pairs[size_t(2 * n + 1)] = char16_t(u'0' + n % 10);
    }
    return pairs;
}();

int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? kDigitValues[u] : 99;
}

} // namespace

QString NumberText::radixName(int radix)
{
    switch (radix) {
    case 2:
        return QStringLiteral("binary");
    case 8:
        return QStringLiteral("octal");
    case 16:
        return QStringLiteral("hexadecimal");
    default:
        return QStringLiteral("decimal");
    }
}

namespace {

[[noreturn]] Q_NEVER_INLINE void throwNoRadix(int radix)
{
    throw InvalidArgumentException(QStringLiteral("No numbers are written in radix %1").arg(radix));
}

// The reason comes as a view, so that the readers build no text of their own and keep a light frame.
[[noreturn]] Q_NEVER_INLINE void throwNotUnsigned(const QString& text, int radix, QStringView why = {})
{
    throw InvalidArgumentException(
        QStringLiteral("\"%1\" is not an unsigned %2 number%3").arg(text, NumberText::radixName(radix), why));
}

// The digits of a text too short to overflow, in a radix known to the compiler (a shift or a
// short multiply per digit). False at the first character that is no digit of the radix.
template <unsigned Radix> bool readShortDigits(const char16_t* units, qsizetype size, quint64& value)
{
    quint64 read = 0;
    for (qsizetype k = 0; k < size; ++k) {
        const unsigned digit = digitValue(QChar(units[k]));
        if (digit >= Radix)
            return false;
        read = read * Radix + digit;
    }
    value = read;
    return true;
}

#if defined(__SSE2__)
// Eight hex digits read in one round, the first the most significant. False when any of the eight
// characters is no hex digit.
bool readEightHexDigits(const char16_t* units, quint32& value)
{
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    // A character is a decimal digit when c - '0', read unsigned, is at most 9, and a letter digit
    // when (c | 0x20) - 'a' is at most 5: only A-F and a-f land there.
    const __m128i decimal = _mm_sub_epi16(text, _mm_set1_epi16('0'));
    const __m128i letter = _mm_sub_epi16(_mm_or_si128(text, _mm_set1_epi16(0x20)), _mm_set1_epi16('a'));
    const __m128i zero = _mm_setzero_si128();
    const __m128i isDecimal = _mm_cmpeq_epi16(_mm_subs_epu16(decimal, _mm_set1_epi16(9)), zero);
    const __m128i isLetter = _mm_cmpeq_epi16(_mm_subs_epu16(letter, _mm_set1_epi16(5)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(isDecimal, isLetter)) != 0xFFFF)
        return false;
    const __m128i nibbles = _mm_or_si128(_mm_and_si128(isDecimal, decimal),
                                         _mm_and_si128(isLetter, _mm_add_epi16(letter, _mm_set1_epi16(10))));
    // Byte k holds digit k: join neighbours into bytes, then the four bytes into one word.
    quint64 bytes = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&bytes), _mm_packus_epi16(nibbles, nibbles));
    bytes = ((bytes & 0x000F000F000F000FULL) << 4) | ((bytes >> 8) & 0x000F000F000F000FULL);
    bytes = (bytes | (bytes >> 8)) & 0x0000FFFF0000FFFFULL;
    bytes = (bytes | (bytes >> 16)) & 0xFFFFFFFFULL;
    value = __builtin_bswap32(quint32(bytes));
    return true;
}

// The eight hex digits of value, zeros in front, upper case, written at out.
void writeEightHexDigits(quint32 value, char16_t* out)
{
    // Byte k of the word (the k-th in memory) gets digit k, the most significant first.
    quint64 bytes = __builtin_bswap32(value);
    bytes = (bytes | (bytes << 16)) & 0x0000FFFF0000FFFFULL;
    bytes = (bytes | (bytes << 8)) & 0x00FF00FF00FF00FFULL;
    bytes = ((bytes >> 4) & 0x000F000F000F000FULL) | ((bytes & 0x000F000F000F000FULL) << 8);
    // Digits of ten and more (those that carry past 15 when six is added) go on to 'A'.
    const quint64 letters = ((bytes + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    bytes += 0x3030303030303030ULL + letters * 7;
    const __m128i units =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&bytes)), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
}
#endif

} // namespace

quint64 NumberText::parseUnsigned(const QString& text, int radix)
{
    if (text.isEmpty())
        throwNotUnsigned(text, radix, u" (empty text)");
    // Texts short enough never to overflow, the usual field of a log line, skip the overflow test.
    const qsizetype safeDigits = radix == 16 ? 16 : radix == 10 ? 19 : radix == 2 ? 64 : radix == 8 ? 21 : 0;
    const char16_t* units = QStringView(text).utf16();
    const qsizetype size = text.size();
    if (size <= safeDigits) {
#if defined(__SSE2__)
        // Hex texts of eight digits or more, the usual width of an id, go eight digits a round. With
        // fewer than 16 the first eight overlap the last eight: the digits before the last eight are
        // the top ones of the first eight.
        if (radix == 16 && size >= 8) {
            quint32 low = 0;
            quint32 high = 0;
            if (!readEightHexDigits(units + size - 8, low) || (size > 8 && !readEightHexDigits(units, high)))
                throwNotUnsigned(text, radix);
            const quint64 top = size > 8 ? quint64(high >> (4 * (16 - size))) << 32 : 0;
            return top | low;
        }
#endif
        quint64 value = 0;
        const bool read = radix == 16   ? readShortDigits<16>(units, size, value)
                          : radix == 10 ? readShortDigits<10>(units, size, value)
                          : radix == 2  ? readShortDigits<2>(units, size, value)
                                        : readShortDigits<8>(units, size, value);
        if (!read)
            throwNotUnsigned(text, radix);
        return value;
    }
    quint64 value = 0;
    for (QChar c : text) {
        const int digit = digitValue(c);
        if (digit >= radix)
            throwNotUnsigned(text, radix);
        // Checked without a division per character.
        if (__builtin_mul_overflow(value, quint64(radix), &value) ||
            __builtin_add_overflow(value, quint64(digit), &value))
            throwNotUnsigned(text, radix, u" (more than 64 bits)");
    }
    return value;
}

QString NumberText::formatUnsigned(quint64 value, int radix, qint64 width)
{
    char16_t buffer[kMaxWidth];
    return formatUnsigned(value, radix, width, buffer).toString();
}

QStringView NumberText::formatUnsigned(quint64 value, int radix, qint64 width, char16_t (&buffer)[kMaxWidth])
{
    // Radixes 2 to 36 are written; the callers use 2, 8, 10 and 16.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (radix < 2 || radix > 36)
        throwNoRadix(radix);
    qsizetype pos = kMaxWidth;
    // Each common radix gets its own loop, so the division is by a constant (a multiply or shift).
    const auto digitsIn = [&](auto base) {
        do {
            buffer[--pos] = kDigits[value % base];
            value /= base;
        } while (value != 0);
    };
    switch (radix) {
    case 10:
        // Two digits per division, each pair taken whole from a table: decimal output is the
        // longest for its value. Below 2^32, where most fields lie, the divisions are 32-bit ones.
        while (value > 0xFFFFFFFFULL) {
            const unsigned pair = unsigned(value % 100);
            value /= 100;
            pos -= 2;
            std::memcpy(buffer + pos, kDigitPairs.data() + 2 * pair, 2 * sizeof(char16_t));
        }
        {
            // One division per pair, its remainder taken from the quotient; the last one or two
            // digits after the loop.
            quint32 small = quint32(value);
            while (small >= 100) {
                const quint32 rest = small / 100;
                pos -= 2;
                std::memcpy(buffer + pos, kDigitPairs.data() + 2 * (small - rest * 100), 2 * sizeof(char16_t));
                small = rest;
            }
            if (small >= 10) {
                pos -= 2;
                std::memcpy(buffer + pos, kDigitPairs.data() + 2 * small, 2 * sizeof(char16_t));
            } else {
                buffer[--pos] = char16_t(u'0' + small);
            }
        }
        break;
    case 16:
#if defined(__SSE2__)
        // Up to eight digits, most fields, are written in one round with their zeros in front; the
        // view starts at the first digit that counts or at the width.
        if (value <= 0xFFFFFFFFULL) {
            writeEightHexDigits(quint32(value), buffer + kMaxWidth - 8);
            const qint64 used = value ? (32 - __builtin_clz(quint32(value)) + 3) / 4 : 1;
            pos = kMaxWidth - qMax(used, qMin(width, qint64(8)));
            break;
        }
#endif
        digitsIn(std::integral_constant<quint64, 16>());
        break;
    case 2:
        digitsIn(std::integral_constant<quint64, 2>());
        break;
    default:
        digitsIn(quint64(radix));
    }
    // Zeros in front up to the width, four at a time from a row of them, then one by one.
    static constexpr quint64 kFourZeros = 0x0030003000300030ULL;
    qint64 pad = qMin(width, kMaxWidth) - (kMaxWidth - pos);
    for (; pad >= 4; pad -= 4) {
        pos -= 4;
        std::memcpy(buffer + pos, &kFourZeros, sizeof(kFourZeros));
    }
    for (; pad > 0; --pad)
        buffer[--pos] = u'0';
    return QStringView(buffer + pos, kMaxWidth - pos);
}

double NumberText::parseDouble(const QString& text)
{
    bool ok = false;
    // toDouble on QString is locale-free (C locale) and takes the whole text.
    const double value = text.trimmed() == text ? text.toDouble(&ok) : 0.0;
    if (!ok || !std::isfinite(value))
        throw InvalidArgumentException(QStringLiteral("\"%1\" is not a decimal number").arg(text));
    return value;
}

QString NumberText::plainDouble(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString NumberText::formatDouble(double value, const QString& format)
{
    if (format.isEmpty())
        return QString::number(value, 'g', QLocale::FloatingPointShortest);

    // Split the format into literal text before the digit places, the digit places, and after.
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('#') || c == QLatin1Char('0')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return format;
    // ".##" has its point before the first digit place.
    if (first > 0 && format[first - 1] == QLatin1Char('.') &&
        !QStringView(format).mid(first, last - first + 1).contains(QLatin1Char('.')))
        --first;
    QString lead = format.left(first);
    QString trail = format.mid(last + 1);
    const QString body = format.mid(first, last - first + 1);
    const qsizetype point = body.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? body : body.left(point);
    const QString fracPart = point < 0 ? QString() : body.mid(point + 1);

    const bool group = intPart.contains(QLatin1Char(','));
    const auto minInt = intPart.count(QLatin1Char('0'));
    // More places than a double can tell apart would only write noise.
    const auto fracPlaces =
        qMin<qsizetype>(fracPart.count(QLatin1Char('#')) + fracPart.count(QLatin1Char('0')), 30);
    const auto minFrac = qMin<qsizetype>(fracPart.count(QLatin1Char('0')), fracPlaces);

    const bool negative = value < 0;
    QString fixed = QString::number(std::fabs(value), 'f', int(fracPlaces));
    QString intDigits = fixed;
    QString fracDigits;
    if (const qsizetype dot = fixed.indexOf(QLatin1Char('.')); dot >= 0) {
        intDigits = fixed.left(dot);
        fracDigits = fixed.mid(dot + 1);
    }
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    if (intDigits.size() < minInt)
        intDigits.prepend(QString(minInt - intDigits.size(), QLatin1Char('0')));
    if (group)
        intDigits = withDigitGroups(intDigits);
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += QLatin1Char('.') + fracDigits;
    const bool allZero =
        number.count(QLatin1Char('0')) + number.count(QLatin1Char(',')) + number.count(QLatin1Char('.')) ==
        number.size();
    if (negative && !allZero)
        number.prepend(QLatin1Char('-'));
    return lead + number + trail;
}
