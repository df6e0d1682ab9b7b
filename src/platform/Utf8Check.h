#pragma once

#include <QtGlobal>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where bytes stop being UTF-8 by the rules PCRE2 checks a subject by (no overlong form, no
// surrogate, nothing past U+10FFFF), for the scans that must tell lines PCRE2 reads in fragments.
namespace Utf8Check {

// The length of the valid sequence at data[0] of the `left` bytes there, or 0 where none starts: a
// lone continuation byte, a sequence cut short, an overlong form, a surrogate, past U+10FFFF or F5..FF.
inline int sequenceLength(const unsigned char* data, qint64 left)
{
    const unsigned char lead = data[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (left < length || data[1] < low || data[1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if ((data[k] & 0xC0) != 0x80)
            return 0;
    return length;
}

// The offset of the first byte in [from, length) that starts no valid sequence, or -1; from must
// be where a character starts (a line's start is).
inline qint64 firstInvalid(const char* data, qint64 from, qint64 length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qint64 i = from;
    while (i < length) {
        // Runs of ASCII sixteen or eight bytes at a time: most text of a log is ASCII.
#if defined(__SSE2__)
        while (i + 16 <= length &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i))) == 0)
            i += 16;
#endif
        quint64 word = 0;
        while (i + 8 <= length && (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080ULL) == 0))
            i += 8;
        if (i >= length)
            break;
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        const int step = sequenceLength(bytes + i, length - i);
        if (step == 0)
            return i;
        i += step;
    }
    return -1;
}

inline bool isValid(const char* data, qint64 length)
{
    return firstInvalid(data, 0, length) < 0;
}

} // namespace Utf8Check
