#include "results/ManagedLines.h"

#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <atomic>

namespace {

const std::shared_ptr<LineDescriptor>& emptyLine()
{
    static const std::shared_ptr<LineDescriptor> line = std::make_shared<LineDescriptor>();
    return line;
}

// Below this many lines a walk over all lines runs on the calling thread alone.
constexpr qint64 kSerialBelow = 65536;
// Lines read at a time in a walk that makes the index, small enough to stay in the cache.
constexpr qint64 kWalkStep = 256;
// How many lines ahead a walk asks the memory for the lines it reads next.
constexpr qint64 kAhead = 8;

} // namespace

ManagedLines::ManagedLines() : mShared(std::make_shared<Shared>()) {}

ManagedLines::ManagedLines(SearchResults hits)
    : mHits(std::move(hits)), mFromHits(true), mShared(std::make_shared<Shared>())
{
}

ManagedLines::ManagedLines(LineList lines) : mLines(std::move(lines)), mShared(std::make_shared<Shared>()) {}

void ManagedLines::changed()
{
    mShared = std::make_shared<Shared>();
}

const ManagedLines::Index& ManagedLines::built() const
{
    if (!mShared->index)
        parallelWalk({});
    return *mShared->index;
}

void ManagedLines::parallelWalk(const Visit& visit) const
{
    const qint64 count = size();
    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    if (const std::shared_ptr<const Index> made = mShared->index) {
        if (visit)
            parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
                visit(begin, end, made->lines.data(), worker);
            });
        return;
    }
    auto index = std::make_shared<Index>();
    index->lines.resize(size_t(count));
    std::atomic<qint64> longest{0};
    const LineDescriptor* empty = emptyLine().get();
    const LineDescriptor** lines = index->lines.data();
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
        qint64 local = 0;
        for (qint64 from = begin; from < end; from += kWalkStep) {
            const qint64 to = std::min(end, from + kWalkStep);
            for (qint64 i = from; i < to; ++i) {
                // Each line is a hop away in the heap: ask for it ahead of the read.
                if (!mFromHits && i + kAhead < end)
                    __builtin_prefetch(mLines.at(i + kAhead).get());
                const LineDescriptor* line = nullptr;
                if (mFromHits) {
                    // Plain pointers: a shared one per line would bump its count on every thread.
                    const SearchDescriptor* hit = mHits.record(i);
                    line = hit ? hit->lineDesc.get() : nullptr;
                } else {
                    line = mLines.at(i).get();
                }
                line = line ? line : empty;
                lines[i] = line;
                local = std::max<qint64>(local, line->lineText.size());
            }
            // The lines just read are still in the cache.
            if (visit)
                visit(from, to, lines, worker);
        }
        qint64 seen = longest.load();
        while (local > seen && !longest.compare_exchange_weak(seen, local)) {
        }
    });
    index->longest = longest.load();
    mShared->index = std::move(index);
}

const std::vector<const LineDescriptor*>& ManagedLines::index() const
{
    return built().lines;
}

const LineDescriptor& ManagedLines::at(qsizetype i) const
{
    if (i < 0 || i >= size())
        throw OutOfBoundsException(
            QStringLiteral("Result line %1 does not exist (%2 lines)").arg(i).arg(size()));
    return *built().lines[size_t(i)];
}

std::shared_ptr<LineDescriptor> ManagedLines::lineAt(qsizetype i) const
{
    if (i < 0 || i >= size())
        throw OutOfBoundsException(
            QStringLiteral("Result line %1 does not exist (%2 lines)").arg(i).arg(size()));
    if (!mFromHits)
        return mLines.at(i) ? mLines.at(i) : emptyLine();
    const auto& hit = mHits.at(i);
    return hit && hit->lineDesc ? hit->lineDesc : emptyLine();
}

void ManagedLines::append(std::shared_ptr<LineDescriptor> line)
{
    if (mFromHits) {
        LineList lines;
        lines.reserve(mHits.size() + 1);
        for (qsizetype i = 0; i < mHits.size(); ++i) {
            const auto& hit = mHits.at(i);
            lines.append(hit ? hit->lineDesc : nullptr);
        }
        mHits = SearchResults();
        mFromHits = false;
        mLines = std::move(lines);
    }
    mLines.append(std::move(line));
    changed();
}

void ManagedLines::clear()
{
    // New empty lists, not emptied ones: a layout that shares the old lines keeps them.
    mHits = SearchResults();
    mLines = LineList();
    mFromHits = false;
    changed();
}

qint64 ManagedLines::maxLineLength() const
{
    return built().longest;
}
