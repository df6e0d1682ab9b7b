#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <array>
#include <vector>

// Finds in a run of bytes the first place where one of a few byte texts (needles) stands, each
// compared byte for byte or, caseless, with ASCII letters in either case: the literal prefilter of
// the file scan, which runs the pattern's engine only where a needle stands. One needle is looked
// for by its two rarest bytes in bytes like the ones searched, 32 places at a time; several at once
// by the rarest run of up to three bytes of each, each place told from a nibble table (the scheme
// of ripgrep's "Teddy"). Without AVX2 the same runs a byte at a time.
class LiteralScan
{
public:
    static constexpr int kMaxNeedles = 16;

    // needles: 1 to kMaxNeedles, none empty. sample: bytes like those to be searched, to tell
    // rare bytes from common ones; may be empty.
    LiteralScan(QList<QByteArray> needles, bool caseless, const QByteArray& sample = {});

    // The first p in [from, size) where a needle stands wholly inside [0, size), and in which the
    // first needle (in the given order) that stands at p; -1 when there is none.
    qint64 find(const char* data, qint64 size, qint64 from, int* which = nullptr) const;

    // How many times sample holds each byte value.
    using ByteCounts = std::array<qint64, 256>;
    static ByteCounts countBytes(const QByteArray& sample);
    // The place in text of the byte counted least often, both cases of an ASCII letter counted
    // together when caseless; the first of equals.
    static int rarestByte(const QByteArray& text, const ByteCounts& counts, bool caseless);

    int needleCount() const { return int(mNeedles.size()); }
    const QByteArray& needle(int i) const { return mNeedles[i]; }
    bool caseless() const { return mCaseless; }

private:
    bool standsAt(const char* at, qint64 left, int needle) const;
    // The earliest start at or after from of a needle of the buckets set in bits whose run of
    // looked-at bytes stands at p, and in which the first needle starting there; -1 when none.
    qint64 startAt(unsigned bits, const char* data, qint64 size, qint64 from, qint64 p, int* which) const;
    // The first start of a needle and the first needle there, which (starting at start, from its run
    // at p) being known.
    qint64 earliest(const char* data, qint64 size, qint64 from, qint64 p, qint64 start, int* which) const;
    qint64 findPair(const char* data, qint64 size, qint64 from, int* which) const;
    qint64 findPairAvx2(const char* data, qint64 size, qint64 from) const;
    qint64 findTeddy(const char* data, qint64 size, qint64 from, int* which) const;
    qint64 findTeddyAvx2(const char* data, qint64 size, qint64 from, int* which) const;
    unsigned bucketsAt(const char* data, qint64 p) const;

    QList<QByteArray> mNeedles;
    // Per needle its first eight bytes (fewer when shorter) as one word, for a compare in one step:
    // a place holds them where (word there | fold) ^ bytes has no bit of mask.
    struct Head
    {
        quint64 bytes = 0;
        quint64 mask = 0;
        quint64 fold = 0;
    };
    std::vector<Head> mHeads;
    bool mCaseless;
    bool mAvx2;
    // One needle: the two places in it looked for, their bytes and the bit a letter's case sets.
    int mOffset1 = 0;
    int mOffset2 = 0;
    unsigned char mByte1 = 0;
    unsigned char mByte2 = 0;
    unsigned char mFold1 = 0;
    unsigned char mFold2 = 0;
    // Several needles: mPrefix bytes of each, from mWindows[i] on in needle i, which is in bucket
    // i % 8; per place of those a byte of bucket bits for each low and each high nibble.
    int mPrefix = 0;
    std::array<std::array<unsigned char, 16>, 3> mLow{};
    std::array<std::array<unsigned char, 16>, 3> mHigh{};
    std::array<std::vector<int>, 8> mBuckets;
    std::vector<int> mWindows;
    int mLongestWindow = 0;
};
