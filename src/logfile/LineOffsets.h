#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <vector>

// The start offsets of a run of consecutive lines, compressed: lines are kept in blocks of 64, each
// block with the full offset of its first line and, per line, the distance to the next line's start
// in 1, 2, 4 or 8 bytes, as wide as the block's longest line needs. A log of lines under 256 bytes
// costs 1.25 bytes per line; a jump costs one block look-up and a sum of at most 63 distances.
class LineOffsets
{
public:
    static constexpr int kBlockLines = 64;

    // Starts come in ascending order; finish gives the end of the last line. The look-ups below hold
    // after finish.
    void append(qint64 start)
    {
        if (mPendingCount == kBlockLines + 1)
            flush();
        mPending[mPendingCount++] = start;
        ++mCount;
    }
    void finish(qint64 end);
    void reserve(qint64 lines);

    qint64 size() const { return mCount; }
    // The first line's start, before or after finish; 0 when empty.
    qint64 firstStart() const
    {
        return !mBlocks.empty() ? mBlocks.front().base : mPendingCount > 0 ? mPending[0] : 0;
    }
    bool empty() const { return mCount == 0; }
    // Start of line i (0 <= i < size()).
    qint64 start(qint64 i) const;
    // One past the end of line i: the next line's start, or the end given to finish.
    qint64 stop(qint64 i) const;
    // The last line whose start is at most offset; -1 when offset lies before the first.
    qint64 find(qint64 offset) const;
    // Calls visit(i, start, stop) for lines first..end-1 in order, one block walk for the lot.
    template <typename Visit> void forEach(qint64 first, qint64 end, Visit&& visit) const;

    // Finds the lines of ascending offsets in one forward walk: a block that ends before the next
    // offset is passed by its first start alone, and a far one is found by a search.
    class Cursor
    {
    public:
        explicit Cursor(const LineOffsets& offsets) : mOffsets(&offsets) {}
        // As find; start gets the line's start. An offset before the last one asked for starts the
        // walk again from the first line.
        qint64 find(qint64 offset, qint64& start);
        // One past the end of the line the last find gave.
        qint64 stop() const { return mAt + mOffsets->distance(mOffsets->mBlocks[mBlock], mLine); }

    private:
        qint64 findOnward(qint64 offset, qint64& start);

        const LineOffsets* mOffsets;
        size_t mBlock = 0;
        int mLine = 0; // within the block
        qint64 mAt = -1;
    };
    // The memory the offsets take.
    qint64 bytes() const;

private:
    struct Block
    {
        qint64 base;
        quint64 data : 61; // first distance of the block in mData
        quint64 widthLog : 3;
    };
    void flush();
    // Calls f with a zero of the type a block of this width keeps its distances in.
    template <typename F> static void withWidth(unsigned widthLog, F&& f)
    {
        switch (widthLog) {
        case 0:
            f(quint8());
            break;
        case 1:
            f(quint16());
            break;
        case 2:
            f(quint32());
            break;
        default:
            f(qint64());
            break;
        }
    }
    qint64 distance(const Block& block, int k) const
    {
        const quint8* p = mData.data() + block.data;
        switch (block.widthLog) {
        case 0:
            return p[k];
        case 1: {
            quint16 v;
            std::memcpy(&v, p + 2 * k, 2);
            return v;
        }
        case 2: {
            quint32 v;
            std::memcpy(&v, p + 4 * k, 4);
            return v;
        }
        default: {
            qint64 v;
            std::memcpy(&v, p + 8 * k, 8);
            return v;
        }
        }
    }

    std::vector<Block> mBlocks;
    std::vector<quint8> mData;
    qint64 mCount = 0;
    // Starts not yet packed: up to one block and the start after it, which fixes the last distance.
    qint64 mPending[kBlockLines + 1] = {};
    int mPendingCount = 0;
};

template <typename Visit> void LineOffsets::forEach(qint64 first, qint64 end, Visit&& visit) const
{
    first = std::max<qint64>(first, 0);
    end = std::min(end, mCount);
    if (first >= end)
        return;
    qint64 line = first;
    size_t b = size_t(first / kBlockLines);
    qint64 at = start(first);
    while (line < end) {
        const Block& block = mBlocks[b];
        const int k0 = int(line - qint64(b) * kBlockLines);
        const int k1 = int(std::min<qint64>(end - qint64(b) * kBlockLines, kBlockLines));
        // The width is the block's: the loop over its lines reads one kind of number.
        const auto walk = [&](auto width) {
            using Distance = decltype(width);
            const quint8* p = mData.data() + block.data;
            for (int k = k0; k < k1; ++k) {
                Distance d;
                std::memcpy(&d, p + sizeof(Distance) * size_t(k), sizeof(Distance));
                const qint64 next = at + qint64(d);
                visit(line, at, next);
                at = next;
                ++line;
            }
        };
        withWidth(block.widthLog, walk);
        ++b;
    }
}

inline qint64 LineOffsets::Cursor::find(qint64 offset, qint64& start)
{
    // The next line in a block of short lines, the step of hits on every line or every other.
    if (mAt >= 0 && offset > mAt) {
        const Block& block = mOffsets->mBlocks[mBlock];
        const qint64 first = qint64(mBlock) * kBlockLines;
        if (block.widthLog == 0 && mLine + 1 < std::min<qint64>(kBlockLines, mOffsets->mCount - first)) {
            const quint8* distances = mOffsets->mData.data() + block.data + mLine;
            const qint64 next = mAt + distances[0];
            if (offset >= next && offset < next + distances[1]) {
                mAt = next;
                ++mLine;
                start = next;
                return first + mLine;
            }
        }
    }
    return findOnward(offset, start);
}
