#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// A short checksum of a line's text bytes (its end excluded), kept with each hit so that a line read
// back from the file later is known to be the line the search matched, its bytes and not only its
// bounds. It runs per hit of a scan that may add millions: running sums of 8-byte little-endian
// words in two lanes (a 16-byte block's first word and its second), each with a second sum of the
// first so that a word counts by its place; the bytes after the last block as one more block, the
// length folded into its second word; and one mix at the end, with no multiply per word and few
// branches (a line's length is all its own). The line-search library computes the same values (a
// port in its own language, line_checksum): change both or neither.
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
    // The last bytes, fewer than sixteen, as one little-endian number: the top of the line's last
    // sixteen bytes where it has them.
    const qsizetype rest = length - i;
    unsigned __int128 tail = 0;
    if (length >= 16) {
        const unsigned __int128 last = (unsigned __int128)(word(length - 8)) << 64 | word(length - 16);
        tail = rest > 0 ? last >> (8 * (16 - rest)) : 0;
    } else {
        for (qsizetype k = 0; k < rest; ++k)
            tail |= (unsigned __int128)(quint8(data[k])) << (8 * k);
    }
    a += quint64(tail);
    b += a;
    c += quint64(tail >> 64) ^ (quint64(length) << 58 | quint64(length) >> 6);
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
