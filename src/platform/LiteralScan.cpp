#include "platform/LiteralScan.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define LITERAL_SCAN_AVX2 __attribute__((target("avx2")))
#endif

namespace {

bool isLetter(unsigned char c)
{
    const unsigned char lower = c | 0x20;
    return lower >= 'a' && lower <= 'z';
}

qint64 timesSeen(unsigned char c, const LiteralScan::ByteCounts& counts, bool caseless)
{
    return caseless && isLetter(c) ? counts[c | 0x20] + counts[c & ~0x20] : counts[c];
}

} // namespace

LiteralScan::ByteCounts LiteralScan::countBytes(const QByteArray& sample)
{
    ByteCounts counts{};
    for (const char c : sample)
        ++counts[static_cast<unsigned char>(c)];
    return counts;
}

int LiteralScan::rarestByte(const QByteArray& text, const ByteCounts& counts, bool caseless)
{
    const auto often = [&](int k) {
        return timesSeen(static_cast<unsigned char>(text[k]), counts, caseless);
    };
    int rarest = 0;
    for (int k = 1; k < text.size(); ++k)
        if (often(k) < often(rarest))
            rarest = k;
    return rarest;
}

LiteralScan::LiteralScan(QList<QByteArray> needles, bool caseless, const QByteArray& sample)
    : mNeedles(std::move(needles)), mCaseless(caseless)
{
#if defined(__x86_64__)
    mAvx2 = __builtin_cpu_supports("avx2");
#else
    mAvx2 = false;
#endif
    const auto fold = [this](unsigned char c) -> unsigned char {
        return mCaseless && isLetter(c) ? 0x20 : 0;
    };
    for (const QByteArray& needle : mNeedles) {
        Head head;
        for (qsizetype k = 0; k < std::min<qsizetype>(needle.size(), 8); ++k) {
            const auto c = static_cast<unsigned char>(needle[k]);
            // Byte k of a little-endian load of the place.
            head.bytes |= quint64(c | fold(c)) << (8 * k);
            head.mask |= quint64(0xFF) << (8 * k);
            head.fold |= quint64(fold(c)) << (8 * k);
        }
        mHeads.push_back(head);
    }
    if (mNeedles.size() == 1) {
        // The two rarest bytes of the needle, at two places where it has two, as often as bytes
        // of the sample hold them (both cases of a letter counted together when caseless).
        const ByteCounts seen = countBytes(sample);
        const auto often = [&](unsigned char c) { return timesSeen(c, seen, mCaseless); };
        const QByteArray& needle = mNeedles.front();
        const auto byteAt = [&](int k) { return static_cast<unsigned char>(needle[k]); };
        const auto folded = [&](int k) { return byteAt(k) | fold(byteAt(k)); };
        int first = rarestByte(needle, seen, mCaseless);
        // The second where the sample holds the two together least often: the rarest byte beside
        // the first is often one that stands with it everywhere ("d" before "=" of "id=").
        int second = first;
        qint64 together = -1;
        for (int k = 0; k < needle.size(); ++k) {
            if (k == first)
                continue;
            qint64 pairs = 0;
            const qint64 span = std::max(k, first);
            for (qint64 p = 0; p + span < sample.size(); ++p)
                pairs +=
                    (static_cast<unsigned char>(sample[p + first]) | fold(byteAt(first))) == folded(first) &&
                    (static_cast<unsigned char>(sample[p + k]) | fold(byteAt(k))) == folded(k);
            if (together < 0 || pairs < together ||
                (pairs == together && often(byteAt(k)) < often(byteAt(second)))) {
                second = k;
                together = pairs;
            }
        }
        if (sample.isEmpty()) {
            // Nothing to tell by: the needle's ends, as a plain search would.
            first = 0;
            second = int(needle.size()) - 1;
        }
        mOffset1 = std::min(first, second);
        mOffset2 = std::max(first, second);
        mFold1 = fold(byteAt(mOffset1));
        mFold2 = fold(byteAt(mOffset2));
        mByte1 = byteAt(mOffset1) | mFold1;
        mByte2 = byteAt(mOffset2) | mFold2;
        return;
    }
    qsizetype shortest = mNeedles.front().size();
    for (const QByteArray& needle : mNeedles)
        shortest = std::min(shortest, needle.size());
    mPrefix = int(std::min<qsizetype>(3, shortest));
    // Each needle is told by the run of mPrefix bytes in it that the sample holds least often: where
    // its first bytes stand in many places that hold no needle ("tim" of "timed out" for "timeout"),
    // each such place would cost a compare.
    const auto lower = [&](unsigned char c) -> unsigned char { return c | fold(c); };
    const auto keyOf = [&](const char* at) {
        quint32 key = 0;
        for (int k = 0; k < mPrefix; ++k)
            key = key << 8 | lower(static_cast<unsigned char>(at[k]));
        return (key * 2654435761u) >> 16;
    };
    std::vector<quint16> seen(size_t(1) << 16, 0);
    for (qsizetype p = 0; p + mPrefix <= sample.size(); ++p) {
        quint16& count = seen[keyOf(sample.constData() + p)];
        count = quint16(std::min(count + 1, 0xFFFF));
    }
    for (int i = 0; i < mNeedles.size(); ++i) {
        const auto countAt = [&](int o) { return int(seen[keyOf(mNeedles[i].constData() + o)]); };
        int best = 0;
        for (int o = 1; o + mPrefix <= mNeedles[i].size(); ++o)
            if (countAt(o) < countAt(best))
                best = o;
        // Each place of the needle itself counts for every run of it: a later run pays only where
        // the first bytes stand far more often without the needle than the later ones do, since a
        // needle found by a later run costs a look back at the places between.
        constexpr int kFewMore = 16;
        if (countAt(0) <= 2 * countAt(best) + kFewMore)
            best = 0;
        mWindows.push_back(best);
        mLongestWindow = std::max(mLongestWindow, best);
    }
    for (int i = 0; i < mNeedles.size(); ++i) {
        const unsigned char bit = static_cast<unsigned char>(1u << (i % 8));
        mBuckets[size_t(i % 8)].push_back(i);
        for (int k = 0; k < mPrefix; ++k) {
            const auto c = static_cast<unsigned char>(mNeedles[i][mWindows[size_t(i)] + k]);
            // A letter's two cases differ only in the high nibble.
            const unsigned char cases[2] = {c, static_cast<unsigned char>(fold(c) ? c ^ 0x20 : c)};
            for (const unsigned char v : cases) {
                mLow[size_t(k)][v & 15] |= bit;
                mHigh[size_t(k)][v >> 4] |= bit;
            }
        }
    }
}

bool LiteralScan::standsAt(const char* at, qint64 left, int needle) const
{
    const QByteArray& text = mNeedles[needle];
    if (text.size() > left)
        return false;
    qsizetype from = 0;
    if (left >= 8) {
        const Head& head = mHeads[size_t(needle)];
        const auto word = qFromLittleEndian<quint64>(at);
        if (((word | head.fold) ^ head.bytes) & head.mask)
            return false;
        if (text.size() <= 8)
            return true;
        from = 8;
    }
    if (!mCaseless)
        return std::memcmp(at + from, text.constData() + from, size_t(text.size() - from)) == 0;
    for (qsizetype k = from; k < text.size(); ++k) {
        const auto a = static_cast<unsigned char>(at[k]);
        const auto b = static_cast<unsigned char>(text[k]);
        if (isLetter(b) ? (a | 0x20) != (b | 0x20) : a != b)
            return false;
    }
    return true;
}

qint64 LiteralScan::startAt(unsigned bits, const char* data, qint64 size, qint64 from, qint64 p,
                            int* which) const
{
    if (mLongestWindow == 0) {
        // Every needle told by its first bytes: the first one that stands at p is the one.
        for (int i = 0; i < mNeedles.size(); ++i)
            if ((bits >> (i % 8)) & 1u && p >= from && standsAt(data + p, size - p, i)) {
                *which = i;
                return p;
            }
        return -1;
    }
    qint64 best = -1;
    for (int i = 0; i < mNeedles.size(); ++i) {
        if (!((bits >> (i % 8)) & 1u))
            continue;
        const qint64 start = p - mWindows[size_t(i)];
        if (start >= from && (best < 0 || start < best) && standsAt(data + start, size - start, i)) {
            best = start;
            *which = i;
        }
    }
    return best;
}

qint64 LiteralScan::earliest(const char* data, qint64 size, qint64 from, qint64 p, qint64 start,
                             int* which) const
{
    // A needle told by a later run of its bytes may start before start, or at start and come first,
    // its run standing after p; one whose run stands before p would have been found there.
    for (qint64 q = p + 1; q < start + mLongestWindow + 1 && q + mPrefix <= size; ++q)
        if (const unsigned bits = bucketsAt(data, q)) {
            int other = 0;
            const qint64 at = startAt(bits, data, size, from, q, &other);
            if (at >= 0 && (at < start || (at == start && other < *which))) {
                start = at;
                *which = other;
            }
        }
    return start;
}

unsigned LiteralScan::bucketsAt(const char* data, qint64 p) const
{
    unsigned bits = 0xFF;
    for (int k = 0; k < mPrefix; ++k) {
        const auto c = static_cast<unsigned char>(data[p + k]);
        bits &= mLow[size_t(k)][c & 15] & mHigh[size_t(k)][c >> 4];
    }
    return bits;
}

qint64 LiteralScan::find(const char* data, qint64 size, qint64 from, int* which) const
{
    if (from < 0)
        from = 0;
    int found = 0;
    const qint64 at =
        mNeedles.size() == 1 ? findPair(data, size, from, &found) : findTeddy(data, size, from, &found);
    if (which)
        *which = found;
    return at;
}

qint64 LiteralScan::findPair(const char* data, qint64 size, qint64 from, int* which) const
{
    *which = 0;
    const QByteArray& needle = mNeedles.front();
    if (!mCaseless && needle.size() == 1) {
        if (from >= size)
            return -1;
        const void* hit = std::memchr(data + from, needle[0], size_t(size - from));
        return hit ? static_cast<const char*>(hit) - data : -1;
    }
    qint64 q = from;
#if defined(__x86_64__)
    if (mAvx2) {
        const qint64 at = findPairAvx2(data, size, from);
        if (at != -2)
            return at;
        // The last places, too few for a whole load, follow one by one.
        q = std::max(from, size - mOffset2 - 32);
    }
#endif
    for (; q + needle.size() <= size; ++q)
        if ((static_cast<unsigned char>(data[q + mOffset1]) | mFold1) == mByte1 &&
            (static_cast<unsigned char>(data[q + mOffset2]) | mFold2) == mByte2 &&
            standsAt(data + q, size - q, 0))
            return q;
    return -1;
}

qint64 LiteralScan::findTeddy(const char* data, qint64 size, qint64 from, int* which) const
{
    qint64 q = from;
#if defined(__x86_64__)
    if (mAvx2) {
        const qint64 at = findTeddyAvx2(data, size, from, which);
        if (at != -2)
            return at;
        q = std::max(from, size - mPrefix - 31);
    }
#endif
    for (; q + mPrefix <= size; ++q) {
        const unsigned bits = bucketsAt(data, q);
        if (bits == 0)
            continue;
        const qint64 start = startAt(bits, data, size, from, q, which);
        if (start >= 0)
            return mLongestWindow == 0 ? start : earliest(data, size, from, q, start, which);
    }
    return -1;
}

#if defined(__x86_64__)

namespace {

// The places p from from on, two blocks of 32 at a time while both loads of each lie in the run,
// where byte1 stands at p + offset1 and byte2 at p + offset2 (with the fold bits set when kFold);
// each calls verify(p) in order until one says yes. -2: none in the places loaded whole.
// The places of one block of 32 where both bytes stand.
template <bool kFold>
LITERAL_SCAN_AVX2 inline unsigned pairPlaces(const char* at, int offset1, int offset2, __m256i want1,
                                             __m256i want2, __m256i set1, __m256i set2)
{
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + offset1));
    __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + offset2));
    if constexpr (kFold) {
        first = _mm256_or_si256(first, set1);
        second = _mm256_or_si256(second, set2);
    }
    return unsigned(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(first, want1), _mm256_cmpeq_epi8(second, want2))));
}

template <bool kFold, typename Verify>
LITERAL_SCAN_AVX2 qint64 pairAvx2(const char* data, qint64 size, qint64 from, int offset1, int offset2,
                                  unsigned char byte1, unsigned char byte2, unsigned char fold1,
                                  unsigned char fold2, Verify&& verify)
{
    const __m256i want1 = _mm256_set1_epi8(char(byte1));
    const __m256i want2 = _mm256_set1_epi8(char(byte2));
    const __m256i set1 = _mm256_set1_epi8(char(fold1));
    const __m256i set2 = _mm256_set1_epi8(char(fold2));
    const auto check = [&](qint64 block, unsigned found) -> qint64 {
        for (; found != 0; found &= found - 1)
            if (verify(block + __builtin_ctz(found)))
                return block + __builtin_ctz(found);
        return -1;
    };
    qint64 i = from;
    for (; i + 64 + offset2 <= size; i += 64) {
        const unsigned low = pairPlaces<kFold>(data + i, offset1, offset2, want1, want2, set1, set2);
        const unsigned high = pairPlaces<kFold>(data + i + 32, offset1, offset2, want1, want2, set1, set2);
        if ((low | high) == 0)
            continue;
        if (const qint64 at = check(i, low); at >= 0)
            return at;
        if (const qint64 at = check(i + 32, high); at >= 0)
            return at;
    }
    for (; i + 32 + offset2 <= size; i += 32)
        if (const qint64 at =
                check(i, pairPlaces<kFold>(data + i, offset1, offset2, want1, want2, set1, set2));
            at >= 0)
            return at;
    // The last places in one more block that ends where the run does, without the places already
    // looked at: a short run (a line) would otherwise go a third of its length one place at a time.
    const qint64 last = size - 32 - offset2;
    if (last < from)
        return -2;
    const qint64 seen = i - last;
    if (seen >= 32)
        return -1;
    const unsigned found = pairPlaces<kFold>(data + last, offset1, offset2, want1, want2, set1, set2);
    return check(last, seen > 0 ? found & (~0u << seen) : found);
}

} // namespace

LITERAL_SCAN_AVX2 qint64 LiteralScan::findPairAvx2(const char* data, qint64 size, qint64 from) const
{
    const qint64 length = mNeedles.front().size();
    const auto verify = [&](qint64 q) { return q + length <= size && standsAt(data + q, size - q, 0); };
    return mFold1 | mFold2
               ? pairAvx2<true>(data, size, from, mOffset1, mOffset2, mByte1, mByte2, mFold1, mFold2, verify)
               : pairAvx2<false>(data, size, from, mOffset1, mOffset2, mByte1, mByte2, 0, 0, verify);
}

namespace {

// The buckets of the 32 places at at for one place of the needles' prefix.
LITERAL_SCAN_AVX2 inline __m256i bucketsOf(const char* at, __m256i lowTable, __m256i highTable,
                                           __m256i nibble)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i lows = _mm256_and_si256(bytes, nibble);
    const __m256i highs = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
    return _mm256_and_si256(_mm256_shuffle_epi8(lowTable, lows), _mm256_shuffle_epi8(highTable, highs));
}

// The tables of the prefix's places, in registers.
struct TeddyTables
{
    __m256i low[3];
    __m256i high[3];
};

template <int kPrefix>
LITERAL_SCAN_AVX2 inline __m256i blockAt(const char* at, const TeddyTables& tables, __m256i nibble)
{
    __m256i bits = bucketsOf(at, tables.low[0], tables.high[0], nibble);
    if constexpr (kPrefix > 1)
        bits = _mm256_and_si256(bits, bucketsOf(at + 1, tables.low[1], tables.high[1], nibble));
    if constexpr (kPrefix > 2)
        bits = _mm256_and_si256(bits, bucketsOf(at + 2, tables.low[2], tables.high[2], nibble));
    return bits;
}

LITERAL_SCAN_AVX2 inline void keepBlock(__m256i bits, unsigned char* buckets, unsigned& places)
{
    places = ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256())));
    _mm256_store_si256(reinterpret_cast<__m256i*>(buckets), bits);
}

// The first block of 32 places from from on where some place has a bucket: its start, its places'
// buckets and the mask of those places; -2 when there is none. Two blocks a round, one test for both.
template <int kPrefix>
LITERAL_SCAN_AVX2 qint64 teddyAvx2(const char* data, qint64 size, qint64 from, const TeddyTables& given,
                                   unsigned char* buckets, unsigned& places)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const TeddyTables tables = given;
    qint64 i = from;
    for (; i + kPrefix + 63 <= size; i += 64) {
        const __m256i first = blockAt<kPrefix>(data + i, tables, nibble);
        const __m256i second = blockAt<kPrefix>(data + i + 32, tables, nibble);
        const __m256i either = _mm256_or_si256(first, second);
        if (_mm256_testz_si256(either, either))
            continue;
        if (!_mm256_testz_si256(first, first)) {
            keepBlock(first, buckets, places);
            return i;
        }
        keepBlock(second, buckets, places);
        return i + 32;
    }
    for (; i + kPrefix + 31 <= size; i += 32) {
        const __m256i bits = blockAt<kPrefix>(data + i, tables, nibble);
        if (!_mm256_testz_si256(bits, bits)) {
            keepBlock(bits, buckets, places);
            return i;
        }
    }
    return -2;
}

} // namespace

LITERAL_SCAN_AVX2 qint64 LiteralScan::findTeddyAvx2(const char* data, qint64 size, qint64 from,
                                                    int* which) const
{
    TeddyTables tables;
    for (int k = 0; k < 3; ++k) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mLow[size_t(k)].data()));
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mHigh[size_t(k)].data()));
        // The shuffle looks up within each half of the register: both halves hold the table.
        tables.low[k] = _mm256_broadcastsi128_si256(l);
        tables.high[k] = _mm256_broadcastsi128_si256(h);
    }
    alignas(32) unsigned char buckets[32];
    for (qint64 i = from;;) {
        unsigned places = 0;
        const qint64 block = mPrefix == 3   ? teddyAvx2<3>(data, size, i, tables, buckets, places)
                             : mPrefix == 2 ? teddyAvx2<2>(data, size, i, tables, buckets, places)
                                            : teddyAvx2<1>(data, size, i, tables, buckets, places);
        if (block < 0)
            return block;
        for (; places != 0; places &= places - 1) {
            const int k = __builtin_ctz(places);
            const qint64 start = startAt(buckets[k], data, size, from, block + k, which);
            if (start >= 0)
                return mLongestWindow == 0 ? start : earliest(data, size, from, block + k, start, which);
        }
        i = block + 32;
    }
}

#endif
