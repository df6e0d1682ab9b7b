#include "results/ResultsSearchIndex.h"

#include "platform/ParallelFor.h"
#include "platform/RequiredLiterals.h"
#include "platform/TextBuffers.h"

namespace {

constexpr qint64 kSerialBelow = 65536;
// How often the making looks at the cancel flag and for a search that wants the machine.
constexpr qint64 kCheckEvery = 1024;

inline unsigned bitOf(char16_t a, char16_t b, char16_t c)
{
    // A full mix: the runs of a log's fixed fields (dates, keys) must not share bits with others.
    quint64 h = ((quint64(a) << 32) | (quint64(b) << 16) | quint64(c)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return unsigned(h & 255);
}

inline void setBit(ResultsSearchIndex::Mask& mask, unsigned bit)
{
    mask[bit >> 6] |= quint64(1) << (bit & 63);
}

template <class Unit> ResultsSearchIndex::Mask maskOfUnits(const Unit* u, qsizetype n)
{
    ResultsSearchIndex::Mask mask{0, 0, 0, 0};
    for (qsizetype k = 2; k < n; ++k) {
        setBit(mask, bitOf(char16_t(u[k - 2]), char16_t(u[k - 1]), char16_t(u[k])));
        // A long line soon has every bit: nothing more to learn from it.
        if ((k & 63) == 0 && (mask[0] & mask[1] & mask[2] & mask[3]) == ~quint64(0))
            break;
    }
    return mask;
}

} // namespace

ResultsSearchIndex::Mask ResultsSearchIndex::maskOf(QStringView text)
{
    return maskOfUnits(text.utf16(), text.size());
}

ResultsSearchIndex::ResultsSearchIndex(const ManagedLines& lines)
    : mCount(lines.size()), mMasks(new Mask[size_t(mCount)]), mMade(new std::atomic<quint8>[size_t(parts())]),
      mLines(lines.identity())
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
        ManagedLines::Reader reader(lines);
        for (qint64 part = nextPart.fetch_add(1); part < partCount; part = nextPart.fetch_add(1)) {
            const qint64 begin = part * kPartLines;
            const qint64 end = std::min(count, begin + kPartLines);
            for (qint64 i = begin; i < end; ++i) {
                if ((i % kCheckEvery) == 0) {
                    waitWhileHeld();
                    if (cancel && cancel->load(std::memory_order_relaxed))
                        return;
                }
                // A line of ASCII bytes as the file holds them has their characters: its runs are
                // read there, undecoded.
                SourceBytes bytes;
                mMasks[size_t(i)] =
                    reader.bytes(i, bytes) && TextBuffers::isAscii(bytes.data, bytes.length)
                        ? maskOfUnits(reinterpret_cast<const quint8*>(bytes.data), bytes.length)
                        : maskOf(reader.text(i));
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
