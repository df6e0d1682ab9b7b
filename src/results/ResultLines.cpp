/*
 * Gives access to result lines held either as a hit list or as a list of line records, with
 * mFromHits telling which one counts. Reads by position go through slot, which checks the range
 * and replaces a missing line with a shared empty one.
 */
#include "results/ResultLines.h"

#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <atomic>

namespace {

const std::shared_ptr<LineDescriptor>& emptyLine()
{
    static const std::shared_ptr<LineDescriptor> line = std::make_shared<LineDescriptor>();
    return line;
}

} // namespace

// Returns a reference into the list itself, without touching a reference count; it holds only
// while the list stays unchanged.
const std::shared_ptr<LineDescriptor>& ResultLines::slot(qsizetype i) const
{
    if (i < 0 || i >= size())
        throw OutOfBoundsException(
            QStringLiteral("Result line %1 does not exist (%2 lines)").arg(i).arg(size()));
    if (!mFromHits)
        return mLines.at(i) ? mLines.at(i) : emptyLine();
    const std::shared_ptr<SearchDescriptor>& hit = mHits.at(i);
    return hit && hit->lineDesc ? hit->lineDesc : emptyLine();
}

const LineDescriptor& ResultLines::at(qsizetype i) const
{
    return *slot(i);
}

std::shared_ptr<LineDescriptor> ResultLines::lineAt(qsizetype i) const
{
    return slot(i);
}

void ResultLines::append(std::shared_ptr<LineDescriptor> line)
{
    if (mFromHits) {
        LineList lines;
        lines.reserve(mHits.size() + 1);
        // Null entries keep the positions aligned, and slot reads them as empty lines.
        for (qsizetype i = 0; i < mHits.size(); ++i)
            lines.append(mHits.at(i) ? mHits.at(i)->lineDesc : nullptr);
        mHits.clear();
        mFromHits = false;
        mLines = std::move(lines);
    }
    mLines.append(std::move(line));
}

void ResultLines::clear()
{
    // New empty lists, not emptied ones: a layout that shares the old list keeps it.
    mHits = SearchResults();
    mLines = LineList();
    mFromHits = false;
}

qint64 ResultLines::maxLineLength() const
{
    const qint64 count = size();
    constexpr qint64 kSerialBelow = 65536;
    std::atomic<qint64> longest{0};
    const auto scan = [this, &longest](qint64 begin, qint64 end, int) {
        qint64 local = 0;
        for (qint64 i = begin; i < end; ++i)
            local = std::max<qint64>(local, at(i).lineText.size());
        qint64 seen = longest.load();
        // A failed exchange reloads seen. With local 90 and seen 70, if another thread has stored
        // 100, seen becomes 100 and the loop ends without lowering it.
        while (local > seen && !longest.compare_exchange_weak(seen, local)) {
        }
    };
    parallelFor(count, count < kSerialBelow ? 1 : scanWorkers(), scan);
    return longest.load();
}

bool ResultLines::sharesWith(const ResultLines& other) const
{
    if (mFromHits != other.mFromHits || size() != other.size())
        return false;
    if (isEmpty())
        return true;
    // Equal data pointers mean one shared buffer, so lists with equal contents but separate
    // storage do not match.
    return mFromHits ? mHits.constData() == other.mHits.constData()
                     : mLines.constData() == other.mLines.constData();
}
