#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// A short checksum of a line's text bytes (its end excluded), kept with each hit so that a line read
// back from the file later is known to be the line the search matched, its bytes and not only its
// bounds. It runs per hit of a scan that may add millions: running sums of 8-byte little-endian
// words in two lanes (the even words' and the odd ones'), each with a second sum of the first so
// that a word counts by its place, the tail and the length folded in, and one mix at the end, with
// no multiply per word. The line-search library computes the same values (a port in its own
// language, line_checksum): change both or neither.
namespace LineChecksum {

inline quint32 of(const char* data, qsizetype length)
{
    const auto word = [data](qsizetype at) { return qFromLittleEndian<quint64>(data + at); };
    const auto rotl = [](quint64 x, int n) { return x << n | x >> (64 - n); };
    quint64 a = 0x9E3779B97F4A7C15ULL;
    quint64 b = 0;
    quint64 c = 0;
    quint64 d = 0;
    qsizetype i = 0;
    for (; i + 16 <= length; i += 16) {
        a += word(i);
        b += a;
        c += word(i + 8);
        d += c;
    }
    if (i + 8 <= length) {
        a += word(i);
        b += a;
        i += 8;
    }
    // The last bytes, fewer than eight, as one little-endian number: the top of the line's last
    // word where it has one.
    const qsizetype rest = length - i;
    quint64 tail = 0;
    if (rest > 0 && length >= 8) {
        tail = word(length - 8) >> (8 * (8 - rest));
    } else {
        for (qsizetype k = 0; k < rest; ++k)
            tail |= quint64(quint8(data[i + k])) << (8 * k);
    }
    c += tail ^ (quint64(length) << 58 | quint64(length) >> 6);
    d += c;
    // The finaliser of MurmurHash3: every bit of the sums reaches every bit of the value.
    quint64 x = (a ^ rotl(c, 23)) + (rotl(b, 31) ^ rotl(d, 47));
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return quint32(x);
}

} // namespace LineChecksum
