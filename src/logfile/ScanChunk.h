#pragma once

#include "logfile/LineIndex.h"

#include <algorithm>
#include <optional>
#include <vector>

// The bytes of a run of lines read at once. A search that only looks at the lines around its
// candidates finds them in the index as it goes (lineHolding); a walk over every line takes
// every start first (takeEveryStart), which also checks that each line still starts after a
// line feed.
class ScanChunk
{
public:
    qint64 firstLine = 0;
    qint64 baseOffset = 0;
    const char* data = nullptr;
    qint64 size = 0;
    qint64 count = 0;
    const LineIndex* index = nullptr;
    // The bytes read around the chunk's, from the start of its first line's block of the index's
    // checksums (LineIndex::kCheckBlock) to the end of its last line's where they were read: the
    // records made from them are checked against those checksums (HitBlock::makeRecords), and what
    // was found of each block is kept with the chunk for every search's records.
    const char* checkedBytes = nullptr;
    qint64 checkedBase = 0;
    qint64 checkedSize = 0;
    LineIndex::BlockCheck* blockChecks() const
    {
        if (checks.empty())
            checks.assign(size_t((checkedSize + LineIndex::kCheckBlock - 1) / LineIndex::kCheckBlock),
                          LineIndex::BlockCheck::NotSummed);
        return checks.data();
    }

    qint64 lineCount() const { return count; }
    // Where line k begins in data; lineStart(count) is the end.
    qint64 lineStart(qint64 k) const
    {
        if (!starts.empty())
            return starts[size_t(k)];
        if (k == lastFound.k)
            return lastFound.start;
        if (k == lastFound.k + 1)
            return lastFound.stop;
        return k >= count ? size : index->lineStart(firstLine + k) - baseOffset;
    }
    const char* lineData(qint64 k) const { return data + lineStart(k); }
    qint64 lineLength(qint64 k) const
    {
        const qint64 start = lineStart(k);
        return LineIndex::textBytes(data + start, qsizetype(lineStart(k + 1) - start));
    }
    // The line that holds byte at, at line k or after it (count when at lies past the end).
    qint64 lineHolding(qint64 k, qint64 at) const;
    bool hasEveryStart() const { return !starts.empty(); }
    // Every line's start and the end, once taken: everyStart()[k] is lineStart(k).
    const qint64* everyStart() const { return starts.data(); }
    // The longest line's bytes, line end included; known once every start is taken.
    qint64 longestLine() const { return longest; }
    // Takes the start of every line; false when the file was written over since it was indexed.
    bool takeEveryStart() const;
    // Whether a line looked at no longer starts or ends at a line feed: the file was written
    // over in place since it was indexed.
    bool writtenOver() const { return misplacedLine; }
    void clear();

private:
    mutable std::vector<qint64> starts; // every line's start and the end, once taken
    mutable qint64 longest = 0;
    struct FoundLine
    {
        qint64 k = -2;
        qint64 start = 0;
        qint64 stop = 0;
    };
    mutable FoundLine lastFound; // the line lineHolding found last
    mutable std::optional<LineIndex::Cursor> cursor;
    // A line looked at does not start or end after a line feed (writtenOver).
    mutable bool misplacedLine = false;
    mutable std::vector<LineIndex::BlockCheck> checks; // one per block of checkedBytes
};

// Per hit of a scan: inlined where the hits are taken.
inline qint64 ScanChunk::lineHolding(qint64 k, qint64 at) const
{
    if (starts.empty()) {
        // Only this line's bounds are taken, from the index, and checked against the bytes.
        if (!cursor)
            cursor.emplace(*index);
        qint64 start = 0;
        const qint64 line = cursor->lineAtOffset(baseOffset + at, start);
        if (line < 0 || line - firstLine >= count)
            return count;
        lastFound = {line - firstLine, start - baseOffset, cursor->stop() - baseOffset};
        if ((lastFound.start > 0 && data[lastFound.start - 1] != '\n') ||
            (lastFound.stop < size && data[lastFound.stop - 1] != '\n'))
            misplacedLine = true;
        return lastFound.k;
    }
    const size_t lines = size_t(count);
    // Dense hits lie a line or a few on: a few steps line by line find them with no search.
    constexpr size_t kWalk = 8;
    for (size_t walked = 0; walked < kWalk; ++walked, ++k)
        if (size_t(k) + 1 >= lines || starts[size_t(k) + 1] > at)
            return k;
    // Then in steps that double from k, the next hit being most often a few lines on.
    size_t low = size_t(k);
    size_t step = 1;
    size_t high = low + 1;
    while (high < lines && starts[high] <= at) {
        low = high;
        step *= 2;
        high = std::min(lines, low + step);
    }
    // starts[low] <= at < starts[high] (or high is the last line's end).
    return qint64(std::upper_bound(starts.begin() + qint64(low) + 1, starts.begin() + qint64(high), at) -
                  starts.begin()) -
           1;
}
