#pragma once

#include "platform/Cpu.h"
#include "platform/Utf8Check.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Small operations on a text's bytes and units for loops that run per hit, where a call into the
// library per step costs more than the step. Those that reach into a QString's buffer through Qt's
// private data are in TextBuffersPrivate.h.
namespace TextBuffers {

// Whether bytes hold only ASCII, sixteen at a time where the processor allows (a log line is read
// whole for it, in the loops that wrap and search lines).
inline bool isAscii(const char* data, qsizetype length)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    if (length >= 16) {
        const auto at = [data](qsizetype k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
        };
        __m128i bits = _mm_setzero_si128();
        for (; i + 32 <= length; i += 32)
            bits = _mm_or_si128(bits, _mm_or_si128(at(i), at(i + 16)));
        if (i + 16 <= length)
            bits = _mm_or_si128(bits, at(i));
        // The last sixteen bytes, read again in part where they overlap the ones before.
        bits = _mm_or_si128(bits, at(length - 16));
        return _mm_movemask_epi8(bits) == 0;
    }
#endif
    quint64 bits = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= quint8(data[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

// UTF-16 units of valid UTF-8 bytes: one per character, two for one past U+FFFF.
inline qsizetype utf16Length(const char* data, qsizetype length)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = quint8(data[i]);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// Whether the bytes begin with the byte order mark QString::fromUtf8 drops there.
inline bool startsWithByteOrderMark(const char* data, qsizetype length)
{
    return length >= 3 && quint8(data[0]) == 0xEF && quint8(data[1]) == 0xBB && quint8(data[2]) == 0xBF;
}

// Turns byte offsets into UTF-8 bytes into positions in the text QString::fromUtf8 makes of them,
// in one walk by the decoder's own rule: a valid sequence is one unit (two past U+FFFF), every
// byte of an invalid one is a U+FFFD of its own, and a byte order mark that begins the bytes is
// dropped. offsets[i] < 0 gives positions[i] = -1; the offsets may come in any order (a match's
// groups), and one inside a valid sequence (a match of single bytes, \C) gives the position after
// it, as utf16Length counts it. positions may be offsets.
inline void utf16Positions(const char* data, qsizetype length, const qsizetype* offsets, qsizetype* positions,
                           qsizetype count)
{
    // The offsets in rising order, by insertion: a match has few groups.
    constexpr qsizetype kInline = 32;
    qsizetype inlineOrder[kInline];
    std::unique_ptr<qsizetype[]> spilled;
    qsizetype* order = inlineOrder;
    if (count > kInline) {
        spilled.reset(new qsizetype[size_t(count)]);
        order = spilled.get();
    }
    qsizetype sorted = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (offsets[i] < 0) {
            positions[i] = -1;
            continue;
        }
        qsizetype at = sorted++;
        for (; at > 0 && offsets[order[at - 1]] > offsets[i]; --at)
            order[at] = order[at - 1];
        order[at] = i;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    qsizetype units = 0;
    if (startsWithByteOrderMark(data, length))
        i = 3;
    for (qsizetype n = 0; n < sorted; ++n) {
        const qsizetype target = std::min(offsets[order[n]], length);
        while (i < target) {
            const qsizetype step = Utf8Check::sequenceLength(bytes + i, length - i);
            if (step == 0) {
                ++units;
                ++i;
                continue;
            }
            units += step == 4 ? 2 : 1;
            i += step;
        }
        positions[order[n]] = units;
    }
}

// ASCII bytes widened to UTF-16 units, sixteen at a time where the processor allows; false (with
// `to` partly written) as soon as a byte is not ASCII.
inline bool widenAscii(const char* from, qsizetype length, char16_t* to)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < length; ++i) {
        const auto byte = quint8(from[i]);
        if (byte >= 0x80)
            return false;
        to[i] = byte;
    }
    return true;
}

// Latin-1 bytes widened to UTF-16 units.
inline void widenLatin1(const char* from, qsizetype length, char16_t* to)
{
    for (qsizetype i = 0; i < length; ++i)
        to[i] = quint8(from[i]);
}

// Latin-1 text narrowed to its bytes, sixteen units at a time where the processor allows.
inline void narrowLatin1(const char16_t* from, qsizetype length, char* to)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= length; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < length; ++i)
        to[i] = char(from[i]);
}

// How many units two texts share from their starts, of at most n: eight bytes a step.
inline qsizetype sharedStart(const char16_t* a, const char16_t* b, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// The same from their ends (a and b point past them).
inline qsizetype sharedEnd(const char16_t* a, const char16_t* b, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        quint64 y;
        std::memcpy(&x, a - i - 4, 8);
        std::memcpy(&y, b - i - 4, 8);
        if (x != y)
            break;
    }
    while (i < n && a[-1 - i] == b[-1 - i])
        ++i;
    return i;
}

// Asks the memory for the head of a text, the whole of most log lines, a cache line at a time: a
// text met far from the last one read misses the caches on each of them.
inline void prefetchHead(const QString& text)
{
    constexpr qsizetype kHeadBytes = 256;
    const char* data = reinterpret_cast<const char*>(text.constData());
    const qsizetype bytes = std::min<qsizetype>(kHeadBytes, text.size() * qsizetype(sizeof(QChar)));
    for (qsizetype at = 0; at < bytes; at += 64)
        prefetchLine(data + at);
}

} // namespace TextBuffers
