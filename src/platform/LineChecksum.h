#pragma once

#include <QtEndian>
#include <QtGlobal>
#include <cstring>

// A short checksum of a line's text bytes (its end excluded), kept with each hit so that a line read
// back from the file later is known to be the line the search matched, its bytes and not only its
// bounds. It runs per hit of a scan that may add millions: two running sums of 8-byte words (the
// second sums the first, so a word counts by its place), the tail and the length folded in, and
// one mix at the end, with no multiply per word. The line-search library computes the same values
// (a port in its own language): change both or neither.
namespace LineChecksum {

inline quint32 of(const char* data, qsizetype length)
{
    quint64 a = 0x9E3779B97F4A7C15ULL;
    quint64 b = 0;
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        a += qFromLittleEndian<quint64>(data + i);
        b += a;
    }
    quint64 tail = 0;
    for (qsizetype k = 0; i + k < length; ++k)
        tail |= quint64(quint8(data[i + k])) << (8 * k);
    a += tail ^ (quint64(length) << 58 | quint64(length) >> 6);
    b += a;
    // The finaliser of MurmurHash3: every bit of both sums reaches every bit of the value.
    quint64 x = a ^ (b << 31 | b >> 33);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDULL;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ULL;
    x ^= x >> 33;
    return quint32(x);
}

} // namespace LineChecksum
