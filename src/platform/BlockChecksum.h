#pragma once

#include <QtGlobal>
#include <cstring>

// A short checksum of a stretch of bytes: the line index keeps one per block of the file as it
// indexed it, so that bytes read back later (a hit's line, long after its search) are known to be
// the ones indexed, not only their line bounds. It runs over every byte of the file once per index,
// so it takes few instructions: running sums of the 8-byte little-endian words of each 32-byte
// block in four lanes, two to a vector register, each with a second sum of the first so that a word
// counts by its place; the stretch's last 32 bytes as one more block where the blocks leave some
// over (its bytes and zeros, when it is shorter); then the lanes joined by odd factors, the length,
// and a multiply whose top half is the value.
namespace BlockChecksum {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the lanes are read as little-endian words");

__attribute__((always_inline)) inline quint32 of(const char* data, qsizetype length)
{
    using Lanes = quint64 __attribute__((vector_size(16)));
    Lanes a0 = {0x9E3779B97F4A7C15ULL, 0};
    Lanes a1 = {0, 0};
    Lanes b0 = {0, 0};
    Lanes b1 = {0, 0};
    const auto block = [&](const char* at) __attribute__((always_inline))
    {
        Lanes low;
        Lanes high;
        std::memcpy(&low, at, sizeof low);
        std::memcpy(&high, at + sizeof low, sizeof high);
        a0 += low;
        a1 += high;
        b0 += a0;
        b1 += a1;
    };
    constexpr qsizetype kBlock = 32;
    qsizetype i = 0;
    for (; i + kBlock <= length; i += kBlock)
        block(data + i);
    if (i < length) {
        if (length >= kBlock) {
            block(data + length - kBlock);
        } else {
            char last[kBlock] = {};
            std::memcpy(last, data, size_t(length));
            block(last);
        }
    }
    // A word's change d moves its lane's first sum by d and its second by a multiple of d, m d:
    // first + 2 second moves by (2m + 1) d, never 0 (an odd factor); the two registers and then
    // their two lanes are joined by odd factors too.
    const Lanes lanes = a0 + (b0 << 1) + 3 * (a1 + (b1 << 1));
    quint64 x = lanes[0] + lanes[1] * 0xFF51AFD7ED558CCDULL + quint64(length);
    // A product carries a bit only upwards: the top half is folded down first.
    x ^= x >> 32;
    return quint32((x * 0xD6E8FEB86659FD93ULL) >> 32);
}

} // namespace BlockChecksum
