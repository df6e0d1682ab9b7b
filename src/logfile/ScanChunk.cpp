/*
 * Resets a chunk for reuse and, for walks over every line, takes all line starts from the index in
 * one pass while checking them against the bytes.
 */
#include "logfile/ScanChunk.h"

void ScanChunk::clear()
{
    starts.clear();
    longest = 0;
    lastFound = FoundLine();
    cursor.reset();
    misplacedLine = false;
    count = 0;
    checkedBytes = nullptr;
    checkedBase = 0;
    checkedSize = 0;
    checks.clear();
}

bool ScanChunk::takeEveryStart() const
{
    if (!starts.empty())
        return !misplacedLine;
    // Written in place: every line of a chunk is walked here, often for a pattern that matches most.
    starts.resize(size_t(count) + 1);
    qint64* out = starts.data();
    bool afterLineFeeds = true;
    qint64 longestBytes = 0;
    // Starts are kept relative to data; a start at 0 has no byte before it here, so it goes
    // unchecked.
    index->forEachLine(firstLine, firstLine + count, [&](qint64, qint64 start, qint64 stop) {
        const qint64 at = start - baseOffset;
        *out++ = at;
        longestBytes = std::max(longestBytes, stop - start);
        if (at > 0)
            afterLineFeeds &= data[at - 1] == '\n';
    });
    starts.resize(size_t(out - starts.data()));
    // Fits the extra slot taken above.
    starts.push_back(size);
    longest = longestBytes;
    misplacedLine |= !afterLineFeeds;
    return !misplacedLine;
}
