#include "results/ResultsSearchIndex.h"

#include "logfile/HitBlock.h"
#include "platform/Cpu.h"
#include "platform/ParallelFor.h"
#include "platform/RequiredLiterals.h"
#include "platform/TextBuffers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr qint64 kSerialBelow = 65536;
// How often the making looks at the cancel flag and for a search that wants the machine.
constexpr qint64 kCheckEvery = 1024;

// The bit of a run of three characters: the units shifted into 32 bits (where ASCII ones do not
// overlap), then mixed, so that the runs of a log's fixed fields (dates, keys) do not share bits
// with others. runBits below gives the same bits eight runs at a time.
constexpr quint32 kMixFirst = 0x9E3779B1u;
constexpr quint32 kMixSecond = 0x85EBCA6Bu;

inline unsigned bitOf(quint32 a, quint32 b, quint32 c)
{
    quint32 h = (a + (b << 11) + (c << 22)) * kMixFirst;
    h ^= h >> 16;
    h *= kMixSecond;
    return h >> 24;
}

inline void setBit(ResultsSearchIndex::Mask& mask, unsigned bit)
{
    mask[bit >> 6] |= quint64(1) << (bit & 63);
}

inline bool isFull(const ResultsSearchIndex::Mask& mask)
{
    return (mask[0] & mask[1] & mask[2] & mask[3]) == ~quint64(0);
}

// Units: char16_t, or quint8 for ASCII bytes, whose runs have the bits of the same characters'.
template <class Unit> ResultsSearchIndex::Mask maskOfUnitsPlain(const Unit* u, qsizetype n)
{
    ResultsSearchIndex::Mask mask{0, 0, 0, 0};
    for (qsizetype k = 0; k + 2 < n; ++k) {
        setBit(mask, bitOf(u[k], u[k + 1], u[k + 2]));
        // A long line soon has every bit: nothing more to learn from it.
        if ((k & 63) == 63 && isFull(mask))
            break;
    }
    return mask;
}

#if defined(__x86_64__)
// Per bit, the 256 bits with that one set: a run's bit is set with one OR, with no wait on the
// bit set before it.
struct alignas(32) OneBit
{
    quint64 words[4];
};

constexpr std::array<OneBit, 256> kOneBits = [] {
    std::array<OneBit, 256> rows{};
    for (unsigned bit = 0; bit < 256; ++bit)
        rows[bit].words[bit >> 6] = quint64(1) << (bit & 63);
    return rows;
}();

__attribute__((target("avx2"))) inline __m256i row(unsigned bit)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(kOneBits[bit].words));
}

// Eight units from p on, one in each 32-bit lane.
template <class Unit> __attribute__((target("avx2"))) inline __m256i eightAt(const Unit* p)
{
    if constexpr (sizeof(Unit) == 1)
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    else
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// bitOf of the eight runs from k on, in bits.
template <class Unit>
__attribute__((target("avx2"))) inline void runBits(const Unit* u, qsizetype k, quint32* bits)
{
    const __m256i a = eightAt(u + k);
    const __m256i b = eightAt(u + k + 1);
    const __m256i c = eightAt(u + k + 2);
    __m256i h = _mm256_add_epi32(_mm256_add_epi32(a, _mm256_slli_epi32(b, 11)), _mm256_slli_epi32(c, 22));
    h = _mm256_mullo_epi32(h, _mm256_set1_epi32(int(kMixFirst)));
    h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
    h = _mm256_mullo_epi32(h, _mm256_set1_epi32(int(kMixSecond)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(bits), _mm256_srli_epi32(h, 24));
}

template <class Unit>
__attribute__((target("avx2"))) ResultsSearchIndex::Mask maskOfUnitsAvx2(const Unit* u, qsizetype n)
{
    __m256i mask = _mm256_setzero_si256();
    alignas(32) quint32 bits[8];
    qsizetype k = 0;
    // Eight runs at a time while every unit a step reads lies in the line.
    for (; k + 10 <= n; k += 8) {
        runBits(u, k, bits);
        for (const quint32 bit : bits)
            mask = _mm256_or_si256(mask, row(bit));
        if ((k & 56) == 56 && _mm256_testc_si256(mask, _mm256_set1_epi8(-1)))
            break;
    }
    if (k + 10 > n)
        for (; k + 2 < n; ++k)
            mask = _mm256_or_si256(mask, row(bitOf(u[k], u[k + 1], u[k + 2])));
    ResultsSearchIndex::Mask words;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(words.data()), mask);
    return words;
}
#endif

template <class Unit> ResultsSearchIndex::Mask maskOfUnits(const Unit* u, qsizetype n)
{
#if defined(__x86_64__)
    if (hasAvx2())
        return maskOfUnitsAvx2(u, n);
#endif
    return maskOfUnitsPlain(u, n);
}

// One step of the transposition below: swaps the off-diagonal blocks of size half.
template <int half> inline void swapBlocks(quint64 words[64], quint64 keep)
{
    for (int block = 0; block < 64; block += 2 * half)
        for (int k = block; k < block + half; ++k) {
            const quint64 swapped = ((words[k] >> half) ^ words[k + half]) & keep;
            words[k] ^= swapped << half;
            words[k + half] ^= swapped;
        }
}

// Bit i of words[j] goes to bit j of words[i]: 64 lines' words of one quarter of their signatures
// become, per bit of that quarter, a word of the 64 lines.
void transpose(quint64 words[64])
{
    swapBlocks<32>(words, 0x00000000FFFFFFFFull);
    swapBlocks<16>(words, 0x0000FFFF0000FFFFull);
    swapBlocks<8>(words, 0x00FF00FF00FF00FFull);
    swapBlocks<4>(words, 0x0F0F0F0F0F0F0F0Full);
    swapBlocks<2>(words, 0x3333333333333333ull);
    swapBlocks<1>(words, 0x5555555555555555ull);
}

// The bits set in a mask, lowest first; returns how many.
int bitsOf(const ResultsSearchIndex::Mask& mask, unsigned* bits)
{
    int count = 0;
    for (unsigned w = 0; w < 4; ++w)
        for (quint64 word = mask[w]; word != 0; word &= word - 1)
            bits[count++] = w * 64 + unsigned(__builtin_ctzll(word));
    return count;
}

} // namespace

ResultsSearchIndex::Mask ResultsSearchIndex::maskOf(QStringView text)
{
    return maskOfUnits(text.utf16(), text.size());
}

ResultsSearchIndex::Mask ResultsSearchIndex::maskOfAscii(const char* bytes, qsizetype length)
{
    return maskOfUnits(reinterpret_cast<const quint8*>(bytes), length);
}

ResultsSearchIndex::ResultsSearchIndex(const ManagedLines& lines)
    : mCount(lines.size()), mWords(new quint64[size_t(groups() * kBits)]),
      mMade(new std::atomic<quint8>[size_t(parts())]), mLines(lines.identity())
{
    for (qint64 part = 0; part < parts(); ++part)
        mMade[size_t(part)].store(0, std::memory_order_relaxed);
}

ResultsSearchIndex::Hold::Hold(const ResultsSearchIndex& index) : mIndex(index)
{
    mIndex.mHolds.fetch_add(1, std::memory_order_acq_rel);
}

ResultsSearchIndex::Hold::~Hold()
{
    if (mIndex.mHolds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        mIndex.mHolds.notify_all();
}

void ResultsSearchIndex::waitWhileHeld() const
{
    for (int holds = mHolds.load(std::memory_order_acquire); holds > 0;
         holds = mHolds.load(std::memory_order_acquire))
        mHolds.wait(holds, std::memory_order_acquire);
}

bool ResultsSearchIndex::make(const ManagedLines& lines, const std::atomic<bool>* cancel)
{
    const qint64 count = std::min<qint64>(mCount, lines.size());
    const qint64 partCount = (count + kPartLines - 1) / kPartLines;
    std::atomic<qint64> nextPart{0};
    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        const HitBlock::MappedReads mapped;
        ManagedLines::Reader reader(lines);
        for (qint64 part = nextPart.fetch_add(1); part < partCount; part = nextPart.fetch_add(1)) {
            const qint64 begin = part * kPartLines;
            const qint64 end = std::min(count, begin + kPartLines);
            const qint64 groupCount = groupsIn(part);
            quint64* words = partWords(part);
            for (qint64 group = 0; group < groupCount; ++group) {
                const qint64 first = begin + group * kGroupLines;
                if ((first % kCheckEvery) == 0) {
                    waitWhileHeld();
                    if (cancel && cancel->load(std::memory_order_relaxed))
                        return;
                }
                // Per quarter of the signatures, the 64 lines' words of it; lines past the end have none.
                quint64 quarters[4][kGroupLines] = {};
                for (qint64 i = first; i < std::min(end, first + kGroupLines); ++i) {
                    // A line of ASCII bytes as the file holds them has their characters: its runs are
                    // read there, undecoded.
                    SourceBytes bytes;
                    const Mask mask = reader.bytes(i, bytes) && TextBuffers::isAscii(bytes.data, bytes.length)
                                          ? maskOfAscii(bytes.data, bytes.length)
                                          : maskOf(reader.text(i));
                    for (size_t w = 0; w < 4; ++w)
                        quarters[w][i - first] = mask[w];
                }
                for (qint64 w = 0; w < 4; ++w) {
                    transpose(quarters[w]);
                    for (qint64 bit = 0; bit < kGroupLines; ++bit)
                        words[(w * kGroupLines + bit) * groupCount + group] = quarters[w][bit];
                }
            }
            mMade[size_t(part)].store(1, std::memory_order_release);
            mPartsMade.fetch_add(1, std::memory_order_acq_rel);
        }
    });
    return !(cancel && cancel->load());
}

std::shared_ptr<const ResultsSearchIndex> ResultsSearchIndex::build(const ManagedLines& lines,
                                                                    const std::atomic<bool>* cancel)
{
    auto index = std::make_shared<ResultsSearchIndex>(lines);
    if (!index->make(lines, cancel))
        return nullptr;
    return index;
}

QStringList ResultsSearchIndex::requiredLiterals(const QString& pattern)
{
    return RequiredLiterals::of(pattern);
}

std::optional<ResultsSearchIndex::Mask> ResultsSearchIndex::requiredMask(const QString& pattern)
{
    Mask required{0, 0, 0, 0};
    for (const QString& run : requiredLiterals(pattern)) {
        const Mask mask = maskOf(run);
        for (size_t w = 0; w < required.size(); ++w)
            required[w] |= mask[w];
    }
    if ((required[0] | required[1] | required[2] | required[3]) == 0)
        return std::nullopt;
    return required;
}

bool ResultsSearchIndex::mayMatch(qint64 line, const Mask& required) const
{
    unsigned bits[kBits];
    const int count = bitsOf(required, bits);
    const qint64 part = line / kPartLines;
    const qint64 groupCount = groupsIn(part);
    const qint64 group = line % kPartLines / kGroupLines;
    const quint64* words = partWords(part);
    for (int b = 0; b < count; ++b)
        if (((words[qint64(bits[b]) * groupCount + group] >> (line % kGroupLines)) & 1) == 0)
            return false;
    return true;
}

void ResultsSearchIndex::candidates(qint64 part, const Mask& required, std::vector<qint64>& lines) const
{
    unsigned bits[kBits];
    const int count = bitsOf(required, bits);
    const qint64 begin = part * kPartLines;
    if (count == 0) {
        for (qint64 line = begin; line < std::min(mCount, begin + kPartLines); ++line)
            lines.push_back(line);
        return;
    }
    const qint64 groupCount = groupsIn(part);
    const quint64* words = partWords(part);
    // The lines that have every bit so far, bit by bit, until none are left.
    quint64 passing[kPartGroups];
    std::copy_n(words + qint64(bits[0]) * groupCount, groupCount, passing);
    for (int b = 1; b < count; ++b) {
        const quint64* row = words + qint64(bits[b]) * groupCount;
        quint64 any = 0;
        for (qint64 group = 0; group < groupCount; ++group)
            any |= passing[group] &= row[group];
        if (any == 0)
            return;
    }
    for (qint64 group = 0; group < groupCount; ++group)
        for (quint64 word = passing[group]; word != 0; word &= word - 1)
            lines.push_back(begin + group * kGroupLines + __builtin_ctzll(word));
}

double ResultsSearchIndex::passRate(const Mask& required) const
{
    constexpr qint64 kSample = 4096;
    const qint64 count = size();
    const qint64 step = std::max<qint64>(1, count / kSample);
    qint64 tried = 0;
    qint64 passed = 0;
    for (qint64 i = 0; i < count; i += step) {
        if (!partMade(i / kPartLines))
            continue;
        ++tried;
        passed += mayMatch(i, required) ? 1 : 0;
    }
    return tried == 0 ? 1.0 : double(passed) / double(tried);
}
