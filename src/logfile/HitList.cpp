/*
 * Keeps a search's hits as a row of shared blocks and presents them as one indexed list. A list
 * index is first turned into a block and a place inside it through running totals in mEnds, and
 * the block then does the work. Copies of a list share blocks, so the changing paths check the use
 * count and copy a shared block before touching it. Cursor and Reader remember the block or run
 * they last found, so that neighbouring hits skip the lookup. Both point into the list's blocks
 * and depend on the list keeping them.
 */
#include "logfile/HitList.h"

#include "logfile/HitBlock.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>

// The first append opens a block and the following ones find it held by this list alone, so all
// the hits end up in that single block.
HitList::HitList(std::initializer_list<value_type> hits)
{
    for (const auto& hit : hits)
        append(hit);
}

HitList::value_type HitList::const_iterator::operator*() const
{
    return mList->mBlocks[mBlock]->hit(mK);
}

// Must not be called on end(), since mBlocks is indexed before any check. After the last hit,
// firstNonEmpty returns mBlocks.size() and mK is 0, which is exactly the pair end() holds.
HitList::const_iterator& HitList::const_iterator::operator++()
{
    if (++mK >= mList->mBlocks[mBlock]->size()) {
        mBlock = mList->firstNonEmpty(mBlock + 1);
        mK = 0;
    }
    return *this;
}

HitList::iterator& HitList::iterator::operator++()
{
    if (++mK >= mList->mBlocks[mBlock]->size()) {
        mBlock = mList->firstNonEmpty(mBlock + 1);
        mK = 0;
    }
    return *this;
}

// The list itself accounts for one reference, or two when the block is also mOwnRecords; anything
// above that is another holder. A block standing twice in this list counts as shared too, so a
// write through one place leaves the other as it was.
HitList::value_type& HitList::slot(size_t b, qsizetype k)
{
    // Only a block this list alone holds may change; a shared one is copied first.
    if (mBlocks[b].use_count() > 1 + (mBlocks[b] == mOwnRecords ? 1 : 0)) {
        // mOwnRecords has to let go of the old block, since this place is about to hold a copy;
        // the next single append then opens a new block.
        if (mBlocks[b] == mOwnRecords)
            mOwnRecords.reset();
        mBlocks[b] = mBlocks[b]->copy();
    }
    return std::const_pointer_cast<HitBlock>(mBlocks[b])->slot(k);
}

// On a non-const list even a plain read through [] comes here and may copy a shared block; at()
// avoids that.
HitList::value_type& HitList::operator[](qsizetype i)
{
    const auto [b, k] = locate(i);
    return slot(b, k);
}

void HitList::removeLast()
{
    if (mSize == 0)
        throw OutOfBoundsException(QStringLiteral("HitList -- no hit to remove"));
    const size_t b = mBlocks.size() - 1;
    // A block with one hit left is dropped whole rather than emptied, so no empty block stays at
    // the end.
    if (mBlocks[b]->size() == 1) {
        if (mBlocks[b] == mOwnRecords)
            mOwnRecords.reset();
        mBlocks.pop_back();
        mEnds.pop_back();
    } else {
        if (mBlocks[b].use_count() > 1 + (mBlocks[b] == mOwnRecords ? 1 : 0)) {
            if (mBlocks[b] == mOwnRecords)
                mOwnRecords.reset();
            mBlocks[b] = mBlocks[b]->copy();
        }
        std::const_pointer_cast<HitBlock>(mBlocks[b])->removeLast();
        --mEnds.back();
    }
    --mSize;
}

const HitBlock& HitList::block(qsizetype b) const
{
    return *mBlocks[size_t(b)];
}

// Throws for an index outside the list, which covers the methods that start with this lookup, on
// an empty list too.
std::pair<size_t, qsizetype> HitList::locate(qsizetype i) const
{
    if (i < 0 || i >= mSize)
        throw OutOfBoundsException(QStringLiteral("HitList -- hit %1 of %2").arg(i).arg(mSize));
    // The first end greater than i marks the block. With blocks of 3 and 4 hits mEnds is {3, 7}: i
    // = 2 gives block 0, place 2, while i = 3 passes the end 3 and gives block 1, place 3 - 3 = 0.
    const auto it = std::upper_bound(mEnds.begin(), mEnds.end(), i);
    const size_t b = size_t(it - mEnds.begin());
    return {b, i - (b == 0 ? 0 : mEnds[b - 1])};
}

size_t HitList::firstNonEmpty(size_t from) const
{
    while (from < mBlocks.size() && mBlocks[from]->isEmpty())
        ++from;
    return from;
}

HitList::value_type HitList::at(qsizetype i) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->hit(k);
}

void HitList::Cursor::seek(qsizetype i)
{
    const auto [b, k] = mList->locate(i);
    const HitBlock::RunRecords run = mList->mBlocks[b]->runRecords(k);
    mRecords = run.records;
    // i - k is the list index of the block's first hit, which turns the run's bounds into list
    // indexes. For i = 170 with k = 70 and a run of 64 to 128, the cursor covers 164 to 227 and
    // hit 170 is mRecords[6].
    mBegin = i - k + run.first;
    mEnd = i - k + run.end;
}

SearchDescriptor* HitList::record(qsizetype i) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->record(k);
}

void HitList::reserveSpans(qsizetype first, qsizetype end, qsizetype perLine) const
{
    if (first >= end)
        return;
    auto [b, k] = locate(first);
    // Only the first block is entered at k; later ones start at 0. With blocks of 3 and 4 hits,
    // first = 2 and end = 5 give 2..3 of block 0, then 0..2 of block 1. An end past the list stops
    // at the last block.
    for (qsizetype left = end - first; left > 0 && b < mBlocks.size(); ++b, k = 0) {
        const qsizetype take = std::min(left, mBlocks[b]->size() - k);
        mBlocks[b]->reserveSpans(k, k + take, perLine);
        left -= take;
    }
}

HitList::value_type HitList::peek(qsizetype i) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->makeRecord(k);
}

HitList::value_type HitList::look(qsizetype i) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->look(k);
}

bool HitList::holdsRecord(qsizetype i) const
{
    const auto [b, k] = locate(i);
    Q_UNUSED(k);
    return mBlocks[b]->holdsRecords();
}

const QString& HitList::text(qsizetype i, QString& buffer) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->text(k, buffer);
}

bool HitList::sourceBytes(qsizetype i, SourceBytes& bytes) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->sourceBytes(k, bytes);
}

HitList::Reader::Reader(const HitList& list) : mList(&list)
{
    HitBlock::forgetReads();
}

void HitList::Reader::seek(qsizetype i)
{
    const auto [b, k] = mList->locate(i);
    mBlock = mList->mBlocks[b].get();
    mBegin = i - k;
    mEnd = mBegin + mBlock->size();
    mMadeElsewhere = mBlock->holdsRecords();
}

const std::shared_ptr<SearchDescriptor>* HitList::Reader::records(qsizetype i, qsizetype& end)
{
    // An index outside the list gives null here instead of the exception seek would throw; end is
    // left untouched whenever null is returned.
    if (i < 0 || i >= mList->size())
        return nullptr;
    if (i < mBegin || i >= mEnd || !mBlock)
        seek(i);
    const std::shared_ptr<SearchDescriptor>* all = mBlock->records();
    if (!all)
        return nullptr;
    end = mEnd;
    return all + (i - mBegin);
}

bool HitList::Reader::bytes(qsizetype i, SourceBytes& bytes)
{
    if (i < mBegin || i >= mEnd || !mBlock)
        seek(i);
    return mBlock->sourceBytes(i - mBegin, bytes);
}

const QString& HitList::Reader::text(qsizetype i)
{
    if (i < mBegin || i >= mEnd || !mBlock)
        seek(i);
    // Only a walk line after line reads the records asked for ahead.
    if (mMadeElsewhere && i == mLast + 1)
        mBlock->prefetchAfter(i - mBegin);
    mLast = i;
    return mBlock->text(i - mBegin, mBuffer);
}

void HitList::Reader::prefetch(qsizetype i, int hop)
{
    if (i < 0 || i >= mList->size())
        return;
    // The block looked ahead into is remembered apart from mBlock, so prefetching across a block
    // border does not make the next text() search again.
    if (i < mAheadBegin || i >= mAheadEnd || !mAhead) {
        const auto [b, k] = mList->locate(i);
        mAhead = mList->mBlocks[b].get();
        mAheadBegin = i - k;
        mAheadEnd = mAheadBegin + mAhead->size();
    }
    mAhead->prefetchHop(i - mAheadBegin, hop);
}

qsizetype HitList::Reader::readAhead(const qint64* hits, qsizetype count)
{
    if (count <= 0)
        return 0;
    if (hits[0] < mBegin || hits[0] >= mEnd || !mBlock)
        seek(hits[0]);
    qsizetype inBlock = 1;
    // Since hits rise, the upper bound is enough. With a block ending at 100, the hits 95, 98 and
    // 103 give inBlock = 2, and the caller has to ask again for 103.
    while (inBlock < count && hits[inBlock] < mEnd)
        ++inBlock;
    return mBlock->readAhead(hits, inBlock, mBegin);
}

qint64 HitList::longestText() const
{
    // Slices of the hits on several threads when there are many, each slice within one block.
    constexpr qsizetype kSlice = 32768;
    std::vector<std::pair<size_t, qsizetype>> slices;
    for (size_t b = 0; b < mBlocks.size(); ++b)
        for (qsizetype k = 0; k < mBlocks[b]->size(); k += kSlice)
            slices.emplace_back(b, k);
    std::atomic<qint64> longest{0};
    std::atomic<size_t> next{0};
    const int workers = mSize >= 4 * kSlice ? scanWorkers() : 1;
    // The workers ignore the range they are given and draw slice numbers from next, so each slice
    // is measured once however the threads are scheduled.
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        qint64 mine = 0;
        for (size_t s = next++; s < slices.size(); s = next++) {
            const auto [b, k] = slices[s];
            mine = mBlocks[b]->longestText(k, k + kSlice, mine);
        }
        qint64 seen = longest.load();
        // A failed exchange reloads seen, so the loop ends either with mine stored or with another
        // worker's value at least as long.
        while (mine > seen && !longest.compare_exchange_weak(seen, mine)) {
        }
    });
    return longest.load();
}

void HitList::settle(qsizetype first, qsizetype end, bool (*keep)(const LineMetaData&)) const
{
    // The empty list has to leave here, because locate would throw even for index 0.
    if (first >= end || mSize == 0)
        return;
    auto [b, k] = locate(std::max<qsizetype>(0, first));
    for (qsizetype left = std::min(end, mSize) - first; left > 0 && b < mBlocks.size(); ++b, k = 0) {
        const qsizetype take = std::min(left, mBlocks[b]->size() - k);
        mBlocks[b]->settle(k, k + take, keep);
        left -= take;
    }
}

// A block is the unit of work, so one large block is done by one thread.
void HitList::makeRecords() const
{
    std::atomic<size_t> next{0};
    const int workers = mBlocks.size() > 1 ? scanWorkers() : 1;
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        for (size_t b = next++; b < mBlocks.size(); b = next++)
            mBlocks[b]->makeRecords(nullptr, 0, 0, nullptr);
    });
}

qsizetype HitList::runsWithRecords() const
{
    qsizetype made = 0;
    for (const auto& block : mBlocks)
        made += block->runsWithRecords();
    return made;
}

qint64 HitList::lineNumber(qsizetype i) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->lineNumber(k);
}

qint64 HitList::filePosition(qsizetype i) const
{
    const auto [b, k] = locate(i);
    return mBlocks[b]->filePosition(k);
}

void HitList::append(value_type hit)
{
    // A copy of this list may hold the block too; then it must not grow under the copy.
    if (!mOwnRecords || mBlocks.empty() || mBlocks.back() != mOwnRecords || mOwnRecords.use_count() != 2) {
        mOwnRecords = std::make_shared<HitBlock>();
        mBlocks.push_back(mOwnRecords);
        // The new block's end starts at the hits before it and is raised below: in a list of 5 it
        // goes from 5 to 6.
        mEnds.push_back(mSize);
    }
    mOwnRecords->addRecord(std::move(hit));
    ++mSize;
    ++mEnds.back();
}

// Null and empty blocks are ignored. The size is read before the move, which leaves block null.
void HitList::append(std::shared_ptr<const HitBlock> block)
{
    if (!block || block->isEmpty())
        return;
    mSize += block->size();
    mBlocks.push_back(std::move(block));
    mEnds.push_back(mSize);
}

void HitList::append(const HitList& other)
{
    if (&other == this) {
        // Appending to mBlocks while walking it would invalidate the loop's iterators, so a copy,
        // which shares the blocks, is walked instead.
        const HitList copy = other;
        append(copy);
        return;
    }
    for (const auto& block : other.mBlocks)
        append(block);
}

void HitList::clear()
{
    mBlocks.clear();
    mEnds.clear();
    mSize = 0;
    mOwnRecords.reset();
}

void HitList::squeeze()
{
    // A block that another list also holds is left as it is.
    if (mOwnRecords && mOwnRecords.use_count() == 2)
        mOwnRecords->squeeze();
    mBlocks.shrink_to_fit();
    mEnds.shrink_to_fit();
}

// Counts reserved capacity, not just used entries, and a block shared with other lists in full for
// each of them.
qint64 HitList::bytes() const
{
    qint64 total = qint64(mBlocks.capacity() * sizeof(mBlocks[0]) + mEnds.capacity() * sizeof(qsizetype));
    for (const auto& block : mBlocks)
        total += block->bytes();
    return total;
}
