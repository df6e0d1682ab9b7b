/*
 * Reads numbers from the start of a text and cuts doubles to integers, giving 0 for unreadable
 * text instead of reporting an error. Val and CLong both start from numberText, which drops
 * leading blanks; Val leaves the parsing to from_chars and asks overflows which end of the range
 * was missed, while CLong adds up the digits itself.
 */
#include "platform/NumberConversion.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

// The text from its first character that is no blank, as Latin-1: a number is ASCII, and what
// follows it is not read.
QByteArray numberText(const QString& text)
{
    qsizetype from = 0;
    while (from < text.size() && isBlank(text.at(from)))
        ++from;
    // The longest number from_chars reads ("nan(" and its payload included) is far shorter.
    return QStringView(text).mid(from, 4096).toLatin1();
}

// Whether a decimal number from_chars found too large or too small for a Double is too large:
// its first significant digit stands above the units.
bool overflows(const char* begin, const char* end)
{
    // The digits before the point from the first significant one on, or minus the zeros right
    // after the point: 123.4 gives 3, 0.001 gives -2.
    qint64 magnitude = 0;
    bool significant = false;
    bool fraction = false;
    const char* at = begin;
    for (; at != end && *at != 'e' && *at != 'E'; ++at) {
        if (*at == '.') {
            fraction = true;
        } else if (*at >= '0' && *at <= '9') {
            if (!significant && *at != '0')
                significant = true;
            if (significant && !fraction)
                ++magnitude;
            else if (!significant && fraction)
                --magnitude;
        }
    }
    qint64 exponent = 0;
    bool negative = false;
    if (at != end) {
        ++at;
        if (at != end && (*at == '-' || *at == '+'))
            negative = *at++ == '-';
        // The cap keeps a very long exponent from overflowing.
        for (; at != end && *at >= '0' && *at <= '9'; ++at)
            exponent = std::min<qint64>(exponent * 10 + (*at - '0'), qint64(1) << 40);
    }
    // 1e400 gives 1 + 400, too large; 0.001e-400 gives -2 - 400, too small.
    return magnitude + (negative ? -exponent : exponent) > 0;
}

} // namespace

namespace NumberConversion {

double Val(const QString& text)
{
    const QByteArray bytes = numberText(text);
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars takes no leading plus, so it is passed over here, but not before a minus: "+-5"
    // gives 0.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range) {
        const bool negative = *begin == '-';
        if (overflows(negative ? begin + 1 : begin, ptr))
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        return negative ? -0.0 : 0.0;
    }
    return ec == std::errc() ? value : 0.0;
}

qint64 CLong(const QString& text)
{
    const QByteArray bytes = numberText(text);
    qsizetype at = 0;
    bool negative = false;
    if (at < bytes.size() && (bytes[at] == '-' || bytes[at] == '+'))
        negative = bytes[at++] == '-';
    quint64 magnitude = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
        const quint64 digit = quint64(bytes[at] - '0');
        // Tested before multiplying, so that the unsigned value cannot wrap; once at the limit,
        // further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // 2^63 does not fit a qint64 before it is negated, so it is answered directly.
    if (negative)
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    return qint64(magnitude);
}

qint64 TruncatedToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // This is 2^63, the first double past the range, whose cast would be undefined. Its negative
    // still fits, hence the strict comparison below.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value < -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

} // namespace NumberConversion
