/*
 * Serves the lines of a result list from one of two stores, a hit list or a list of line records,
 * with mFromHits choosing between them. Positions are checked before a store is read, and a
 * missing record reads as an empty line. Copies of a list hold the same mShared, which is both its
 * identity and the place its longest length is kept. Append and clear finish by replacing mShared,
 * so neither outlives a change to the lines.
 */
#include "results/ManagedLines.h"

#include "platform/Cpu.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"
#include "platform/TextBuffers.h"

namespace {

// One object stands in for every missing line, so a write through the pointer would show up in all
// of them.
const std::shared_ptr<LineDescriptor>& emptyLine()
{
    static const std::shared_ptr<LineDescriptor> line = std::make_shared<LineDescriptor>();
    return line;
}

// Below this many lines a walk over all lines runs on the calling thread alone.
constexpr qint64 kSerialBelow = 65536;

} // namespace

ManagedLines::ManagedLines() : mShared(std::make_shared<Shared>()) {}

ManagedLines::ManagedLines(SearchResults hits)
    : mHits(std::move(hits)), mFromHits(true), mShared(std::make_shared<Shared>())
{
}

ManagedLines::ManagedLines(LineList lines) : mLines(std::move(lines)), mShared(std::make_shared<Shared>()) {}

// Replaces the shared state rather than resetting it: copies keep their identity and known longest
// length, while this list starts again at -1, meaning not yet found.
void ManagedLines::changed()
{
    mShared = std::make_shared<Shared>();
}

void ManagedLines::check(qsizetype i) const
{
    if (i < 0 || i >= size())
        throw OutOfBoundsException(
            QStringLiteral("Result line %1 does not exist (%2 lines)").arg(i).arg(size()));
}

ManagedLines::Reader::Reader(const ManagedLines& lines) : mLines(&lines)
{
    // mHits stays unset for a line list; the other methods test it to choose the store.
    if (lines.mFromHits)
        mHits.emplace(lines.mHits);
}

const QString& ManagedLines::Reader::text(qsizetype i)
{
    mLines->check(i);
    if (mHits)
        return mHits->text(i);
    // The lines and their texts lie all over the heap: each is asked for a few lines before it is read.
    // Only a walk line after line reads the lines asked for ahead.
    const LineList& lines = mLines->mLines;
    constexpr qsizetype kLineAhead = 8;
    constexpr qsizetype kTextAhead = 4;
    if (i == mLast + 1) {
        if (i + kLineAhead < lines.size())
            prefetchLine(lines[i + kLineAhead].get());
        if (i + kTextAhead < lines.size() && lines[i + kTextAhead])
            prefetchLine(lines[i + kTextAhead]->lineText.constData());
    }
    mLast = i;
    const auto& line = lines.at(i);
    return line ? line->lineText : mEmpty;
}

bool ManagedLines::Reader::bytes(qsizetype i, SourceBytes& bytes)
{
    mLines->check(i);
    return mHits && mHits->bytes(i, bytes);
}

const std::shared_ptr<SearchDescriptor>* ManagedLines::Reader::records(qsizetype i, qsizetype& end)
{
    return mHits ? mHits->records(i, end) : nullptr;
}

qsizetype ManagedLines::Reader::readAhead(const qint64* lines, qsizetype count)
{
    if (count <= 0)
        return 0;
    // Checking the two ends is enough because the positions rise. A line list has no file bytes to
    // fetch, so all count lines are reported as taken in.
    mLines->check(lines[0]);
    mLines->check(lines[count - 1]);
    return mHits ? mHits->readAhead(lines, count) : count;
}

void ManagedLines::Reader::prefetch(qsizetype i, int hop)
{
    if (mHits) {
        mHits->prefetch(i, hop);
        return;
    }
    const LineList& lines = mLines->mLines;
    if (i < 0 || i >= lines.size() || hop < 2)
        return;
    // For a line list hops 0 and 1 do nothing. Hop 2 fetches the record and later hops its text,
    // which can only be found by reading that record.
    if (hop == 2) {
        prefetchLine(lines[i].get());
    } else if (lines[i]) {
        TextBuffers::prefetchHead(lines[i]->lineText);
    }
}

QString ManagedLines::text(qsizetype i) const
{
    Reader reader(*this);
    return reader.text(i);
}

qint64 ManagedLines::lineNumber(qsizetype i) const
{
    check(i);
    if (!mFromHits)
        return mLines.at(i) ? mLines.at(i)->lineNumber : 0;
    return std::max<qint64>(0, mHits.lineNumber(i));
}

void ManagedLines::parallelWalk(const Visit& visit) const
{
    const qint64 count = size();
    if (!visit || count == 0)
        return;
    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    // A Reader keeps state between reads, so each call of the body builds its own; visit itself
    // must cope with running on several threads at once.
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
        Reader reader(*this);
        visit(begin, end, reader, worker);
    });
}

std::shared_ptr<LineDescriptor> ManagedLines::lineAt(qsizetype i) const
{
    check(i);
    if (!mFromHits)
        return mLines.at(i) ? mLines.at(i) : emptyLine();
    const auto hit = mHits.look(i);
    return hit && hit->lineDesc ? hit->lineDesc : emptyLine();
}

void ManagedLines::append(std::shared_ptr<LineDescriptor> line)
{
    if (mFromHits) {
        LineList lines;
        lines.reserve(mHits.size() + 1);
        for (qsizetype i = 0; i < mHits.size(); ++i) {
            const auto hit = mHits.look(i);
            // A hit without a line is kept as a null entry, so later lines keep their positions.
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
    // Any value from 0 up is a finished answer, so an empty list is not scanned twice. Threads
    // that arrive together may both scan, but they store the same number.
    qint64 longest = mShared->longest.load(std::memory_order_acquire);
    if (longest >= 0)
        return longest;
    longest = 0;
    if (mFromHits) {
        longest = mHits.longestText();
    } else {
        for (const auto& line : mLines)
            longest = std::max<qint64>(longest, line ? line->lineText.size() : 0);
    }
    mShared->longest.store(longest, std::memory_order_release);
    return longest;
}
