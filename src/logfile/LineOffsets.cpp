/*
 * Packs line starts into blocks as they arrive and answers look-ups by adding distances to a
 * block's base. Starts gather in mPending until flush packs them, and finish supplies the closing
 * offset that gives the last line its length. The look-ups then only read mBlocks and mData, while
 * a Cursor keeps its own block, line and offset so that ascending finds resume where the last one
 * stopped.
 */
#include "logfile/LineOffsets.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void LineOffsets::reserve(qint64 lines)
{
    mBlocks.reserve(size_t(lines / kBlockLines + 1));
    // One byte a line is the narrowest packing; the 64 extra cover the full block flush makes room
    // for before it trims a short one.
    mData.reserve(size_t(lines + 64));
}

void LineOffsets::flush()
{
    // Packs the first min(pending - 1, 64) lines: each one's distance is known from the start after it.
    const int lines = std::min(mPendingCount - 1, kBlockLines);
    if (lines <= 0)
        return;
    qint64 widest = 0;
    for (int k = 0; k < lines; ++k)
        widest = std::max(widest, mPending[k + 1] - mPending[k]);
    // The widest distance decides for the whole block: 255 still fits one byte, 256 moves every
    // line to two.
    const int widthLog = widest < (1 << 8) ? 0 : widest < (1 << 16) ? 1 : widest < (qint64(1) << 32) ? 2 : 3;
    const size_t width = size_t(1) << widthLog;
    // Wider distances stay aligned to their width.
    size_t at = (mData.size() + width - 1) & ~(width - 1);
    mData.resize(at + width * kBlockLines);
    mBlocks.push_back(Block{mPending[0], quint64(at), quint64(widthLog)});
    quint8* out = mData.data() + at;
    for (int k = 0; k < lines; ++k) {
        const qint64 d = mPending[k + 1] - mPending[k];
        switch (widthLog) {
        case 0:
            out[k] = quint8(d);
            break;
        case 1: {
            const quint16 v = quint16(d);
            std::memcpy(out + 2 * k, &v, 2);
            break;
        }
        case 2: {
            const quint32 v = quint32(d);
            std::memcpy(out + 4 * k, &v, 4);
            break;
        }
        default:
            std::memcpy(out + 8 * k, &d, 8);
        }
    }
    // The last block may hold fewer lines; its unused room is dropped.
    if (lines < kBlockLines)
        mData.resize(at + width * size_t(lines));
    // One entry is left: while lines are still being appended, it is the start after the block and
    // becomes the next block's base.
    std::memmove(mPending, mPending + lines, sizeof(qint64) * size_t(mPendingCount - lines));
    mPendingCount -= lines;
}

void LineOffsets::finish(qint64 end)
{
    if (mPendingCount == 0)
        return;
    // A full block and the start after it leave no room for the end: pack the block first.
    if (mPendingCount == kBlockLines + 1)
        flush();
    // The end goes in as one more start but is not counted in mCount. Three pending lines thus
    // make four entries, which pack as three distances and leave the end to be dropped.
    mPending[mPendingCount++] = end;
    while (mPendingCount > 1)
        flush();
    mPendingCount = 0;
    if (mData.capacity() > mData.size() + mData.size() / 16 + 256)
        mData.shrink_to_fit();
    if (mBlocks.capacity() > mBlocks.size() + mBlocks.size() / 16 + 16)
        mBlocks.shrink_to_fit();
}

qint64 LineOffsets::start(qint64 i) const
{
    const Block& block = mBlocks[size_t(i / kBlockLines)];
    const int k = int(i % kBlockLines);
    qint64 at = block.base;
    for (int j = 0; j < k; ++j)
        at += distance(block, j);
    return at;
}

qint64 LineOffsets::stop(qint64 i) const
{
    const Block& block = mBlocks[size_t(i / kBlockLines)];
    const int k = int(i % kBlockLines);
    qint64 at = block.base;
    for (int j = 0; j <= k; ++j)
        at += distance(block, j);
    return at;
}

qint64 LineOffsets::find(qint64 offset) const
{
    if (mBlocks.empty() || offset < mBlocks.front().base)
        return -1;
    const auto it = std::upper_bound(mBlocks.begin(), mBlocks.end(), offset,
                                     [](qint64 value, const Block& block) { return value < block.base; });
    // The step back cannot underflow: the first block's base is at most offset here.
    const size_t b = size_t(it - mBlocks.begin()) - 1;
    const Block& block = mBlocks[b];
    const qint64 first = qint64(b) * kBlockLines;
    const int lines = int(std::min<qint64>(kBlockLines, mCount - first));
    qint64 at = block.base;
    int k = 0;
    for (; k + 1 < lines; ++k) {
        const qint64 next = at + distance(block, k);
        if (next > offset)
            break;
        at = next;
    }
    return first + k;
}

qint64 LineOffsets::Cursor::findOnward(qint64 offset, qint64& start)
{
    const std::vector<Block>& blocks = mOffsets->mBlocks;
    if (blocks.empty() || offset < blocks.front().base)
        return -1;
    // The walk only goes forward, so an earlier offset, or a first call, begins again at the first
    // block.
    if (offset < mAt || mAt < 0) {
        mBlock = 0;
        mLine = 0;
        mAt = blocks.front().base;
    }
    if (mBlock + 1 < blocks.size() && blocks[mBlock + 1].base <= offset) {
        // Near blocks one by one, far ones by a search of the blocks after them.
        constexpr size_t kNear = 4;
        size_t b = mBlock + 1;
        while (b + 1 < blocks.size() && b < mBlock + kNear && blocks[b + 1].base <= offset)
            ++b;
        if (b + 1 < blocks.size() && blocks[b + 1].base <= offset)
            b = size_t(std::upper_bound(blocks.begin() + qsizetype(b) + 1, blocks.end(), offset,
                                        [](qint64 value, const Block& block) { return value < block.base; }) -
                       blocks.begin()) -
                1;
        mBlock = b;
        mLine = 0;
        mAt = blocks[b].base;
    }
    const Block& block = blocks[mBlock];
    const qint64 first = qint64(mBlock) * kBlockLines;
    const int lines = int(std::min<qint64>(kBlockLines, mOffsets->mCount - first));
    // The width is the block's: the walk reads one kind of number, in registers.
    const auto walk = [&](auto width) {
        using Distance = decltype(width);
        const quint8* p = mOffsets->mData.data() + block.data;
        int k = mLine;
        qint64 at = mAt;
        for (; k + 1 < lines; ++k) {
            Distance d;
            std::memcpy(&d, p + sizeof(Distance) * size_t(k), sizeof(Distance));
            if (at + qint64(d) > offset)
                break;
            at += qint64(d);
        }
        mLine = k;
        mAt = at;
    };
#if defined(__SSE2__)
    if (block.widthLog == 0) {
        // Lines under 256 bytes, the common case: eight lines a step, their starts summed side by
        // side and the lines passed counted, with no branch on each line.
        const quint8* p = mOffsets->mData.data() + block.data;
        // The strict bound keeps a line to land on after a step of eight, and keeps the load
        // within the block's distances.
        while (mLine + 8 < lines) {
            __m128i sums = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + mLine)),
                                             _mm_setzero_si128());
            // Adding copies shifted by one, two and four lanes makes running sums: distances 10,
            // 20, 30 become 10, 30, 60, the next starts relative to mAt.
            sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 2));
            sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 4));
            sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 8));
            // Eight distances sum to at most 2040.
            const __m128i room = _mm_set1_epi16(short(std::min<qint64>(offset - mAt, 0x7FFF)));
            const int past = _mm_movemask_epi8(_mm_cmpgt_epi16(sums, room));
            alignas(16) quint16 at[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), sums);
            if (past == 0) {
                mAt += at[7];
                mLine += 8;
                continue;
            }
            // The mask has two bits a lane. With sums 10, 30, 60 and room 35, the lowest set bit
            // is 4, so two lines are passed and mAt grows by 30.
            const int passed = __builtin_ctz(unsigned(past)) / 2;
            if (passed > 0)
                mAt += at[passed - 1];
            mLine += passed;
            start = mAt;
            return first + mLine;
        }
    }
#endif
    // Goes on from the mLine and mAt reached so far, for wider blocks or the last few narrow
    // lines.
    withWidth(block.widthLog, walk);
    start = mAt;
    return first + mLine;
}

qint64 LineOffsets::bytes() const
{
    return qint64(mBlocks.capacity() * sizeof(Block) + mData.capacity());
}
