/*
 * Keeps each file hit as four 32-bit numbers: line and offset relative to the block, length, and a
 * kind with an index into a side vector that holds group offsets or the place of a replacement
 * text. Single adds and take go through one range check in addRecordOf, while gathered hits come
 * in bulk with their indexes shifted. Once the run table exists, the block refuses further file
 * hits. Blocks of ready-made records use only mKept, so most methods branch on mExplicit first. In
 * a block on a parent's hits, the offset field holds the parent's hit number instead of a byte
 * offset.
 */
#include "logfile/HitBlock.h"

#include "logfile/HitBlockRuns.h"
#include "platform/Disposal.h"
#include "platform/Exceptions.h"

#include <QString>
#include <algorithm>
#include <memory>

// The hits' compact storage: adding and taking hits, copies, their line numbers and positions, and
// the memory a block takes. Records, settling and reads are in the other HitBlock sources.

HitBlock::HitBlock(std::shared_ptr<const LineIndex> source, qint64 firstLine, qint64 baseOffset,
                   int groupCount, std::shared_ptr<const Pcre2Bytes> rematchBytes)
    : mSource(std::move(source)), mRematchBytes(std::move(rematchBytes)),
      mFirstLine(firstLine), mBaseOffset(baseOffset), mGroupCount(groupCount)
{
}

// mBaseOffset stays 0 here, so a record's offset is the parent's hit number unchanged.
HitBlock::HitBlock(std::shared_ptr<const HitList> parent, qint64 firstLine, int groupCount)
    : mParent(std::move(parent)), mFirstLine(firstLine), mGroupCount(groupCount)
{
}

HitBlock::HitBlock() : mExplicit(true) {}

HitBlock::~HitBlock()
{
    // The records and lines of a block go on the disposal thread, wherever the last reference to
    // them goes: a window that lets go of a million hits must not wait for them.
    if (RunTable* table = mTable.load(std::memory_order_relaxed))
        Disposal::deleteLater<RunTable>(table);
    // The vector is moved into a heap object of its own, so this thread passes on one pointer and
    // the shared records are let go elsewhere.
    if (!mKept.empty())
        Disposal::deleteLater<std::vector<std::shared_ptr<SearchDescriptor>>>(
            new std::vector<std::shared_ptr<SearchDescriptor>>(std::move(mKept)));
}

bool HitBlock::fits(qint64 lineNumber, qint64 offset, qint64 length) const
{
    const qint64 line = lineNumber - mFirstLine;
    const qint64 at = offset - mBaseOffset;
    return !mExplicit && line >= 0 && line < qint64(kUnset) && at >= 0 && at < qint64(kUnset) &&
           length >= 0 && length < qint64(kUnset) &&
           mGroups.size() + size_t(matchedValues(mGroupCount)) < kIndexLimit;
}

bool HitBlock::fitsDerived(qint64 lineNumber, qsizetype parentHit, qsizetype length) const
{
    // A negative parentHit is refused inside fits, since the base offset of such a block is 0.
    return mParent && parentHit < mParent->size() && fits(lineNumber, parentHit, length);
}

void HitBlock::addDerived(qint64 lineNumber, qsizetype parentHit, qsizetype length, const qsizetype* offsets)
{
    // The parent's size is checked only here; addRecordOf repeats just the range check.
    if (!fitsDerived(lineNumber, parentHit, length))
        throw OutOfBoundsException(
            QStringLiteral("HitBlock -- hit %1 of the parent does not fit the block").arg(parentHit));
    // The index is taken before the values are pushed, so it points at the first of them.
    // addRecordOf may throw, and by coming before the pushes it leaves mGroups as it was.
    const auto index = quint32(mGroups.size());
    addRecordOf(Kind::Matched, lineNumber, parentHit, length, index);
    // An offset equal to the length is kept, as a match may end or be empty there. For a text of
    // 10 characters, 3 and 10 are stored, while -1 and 12 become unset.
    for (int i = 0; i < 2 * mGroupCount; ++i)
        mGroups.push_back(offsets[i] < 0 || offsets[i] > length ? kUnset : quint32(offsets[i]));
}

void HitBlock::addRecordOf(Kind kind, qint64 lineNumber, qint64 offset, qint64 length, quint32 index)
{
    if (!fits(lineNumber, offset, length))
        throw OutOfBoundsException(
            QStringLiteral("HitBlock -- line %1 does not fit the block").arg(lineNumber));
    if (mTable.load(std::memory_order_relaxed))
        throw IllegalCastException(
            QStringLiteral("HitBlock -- a block whose records were made takes no hits"));
    mRecords.push_back(Record::make(quint32(lineNumber - mFirstLine), quint32(offset - mBaseOffset),
                                    quint32(length), kind, index));
}

void HitBlock::notFitting(qint64 lineNumber)
{
    throw OutOfBoundsException(QStringLiteral("HitBlock -- line %1 does not fit the block").arg(lineNumber));
}

void HitBlock::addMatchedHits(MatchedHits& hits)
{
    if (hits.isEmpty())
        return;
    // Readers find a Matched hit's values by the block's own group count, so a different count
    // would misread them. The limit on the sum keeps each shifted index within its 30 bits.
    if (mExplicit || mParent || hits.mGroupCount != mGroupCount ||
        mGroups.size() + hits.mGroups.size() >= kIndexLimit)
        throw IllegalCastException(QStringLiteral("HitBlock -- the hits do not fit the block"));
    if (mTable.load(std::memory_order_relaxed))
        throw IllegalCastException(
            QStringLiteral("HitBlock -- a block whose records were made takes no hits"));
    // With nothing in mGroups, the gathered indexes already count from 0 and the records can be
    // taken unchanged.
    if (mRecords.empty() && mGroups.empty()) {
        // Hits that fill most of their room (a pattern that matches most lines) are taken without a
        // copy; others get one allocation of the exact size each.
        const auto full = [](const auto& values) { return values.size() * 8 >= values.capacity() * 7; };
        // Full means at least seven eighths used: 4400 of 5000 passes (35200 >= 35000), 4300 does
        // not. Both vectors must pass, or the block would hold on to much unused room.
        if (full(hits.mRecords) && full(hits.mGroups)) {
            // The gatherer is left with the block's old vectors, so it has to grow again for its
            // next hits.
            mRecords.swap(hits.mRecords);
            mGroups.swap(hits.mGroups);
        } else {
            reserveRoom(mRecords, hits.mRecords.size(), hits.mappedAtOnce());
            mRecords.assign(hits.mRecords.begin(), hits.mRecords.end());
            reserveRoom(mGroups, hits.mGroups.size(), hits.mappedAtOnce());
            mGroups.assign(hits.mGroups.begin(), hits.mGroups.end());
        }
        hits.clear();
        return;
    }
    // Gathered indexes count from the gatherer's own first value, so each is moved up by what the
    // block already holds: with 6 values here, index 2 becomes 8.
    const auto base = quint32(mGroups.size());
    mRecords.reserve(mRecords.size() + hits.mRecords.size());
    for (const Record& record : hits.mRecords)
        mRecords.push_back(
            Record::make(record.line, record.offset, record.length, record.kind(), record.index() + base));
    mGroups.insert(mGroups.end(), hits.mGroups.begin(), hits.mGroups.end());
    hits.clear();
}

void HitBlock::addMatched(qint64 lineNumber, qint64 offset, qint64 length, const size_t* offsets)
{
    const auto index = quint32(mGroups.size());
    addRecordOf(Kind::Matched, lineNumber, offset, length, index);
    appendMatchedValues(mGroups, mGroupCount, length, offsets);
}

void HitBlock::addPlain(qint64 lineNumber, qint64 offset, qint64 length)
{
    addRecordOf(Kind::Plain, lineNumber, offset, length, 0);
}

void HitBlock::addRematch(qint64 lineNumber, qint64 offset, qint64 length)
{
    // Without a pattern to match again, the hit is stored as one with no match data.
    addRecordOf(mRematchBytes ? Kind::Rematch : Kind::Plain, lineNumber, offset, length, 0);
}

void HitBlock::addReplaced(qint64 lineNumber, qint64 offset, qint64 length, const QString& text)
{
    const auto index = quint32(mGroups.size());
    addRecordOf(Kind::Replaced, lineNumber, offset, length, index);
    // The start is the text's length before the append: with "abc" held, adding "de" stores start
    // 3 and length 2.
    mGroups.push_back(quint32(mReplaced.size()));
    mGroups.push_back(quint32(text.size()));
    mReplaced += text;
}

void HitBlock::addRecord(std::shared_ptr<SearchDescriptor> hit)
{
    if (!mExplicit)
        throw IllegalCastException(QStringLiteral("HitBlock -- a block of file hits takes no records"));
    mKept.push_back(std::move(hit));
}

bool HitBlock::canTake(const HitBlock& other) const
{
    if (mParent || other.mParent)
        return false;
    // Source and pattern are compared by pointer, not by content. An empty block of file hits can
    // be taken even where these differ, as it adds nothing.
    if (mExplicit || other.mExplicit || other.mSource != mSource ||
        other.mRematchBytes != mRematchBytes || other.mGroupCount != mGroupCount || other.mRecords.empty())
        return other.mRecords.empty() && !other.mExplicit;
    // Only the other block's base and its last hit are tested, which relies on lines and offsets
    // rising through the block. take still checks each hit as it adds it.
    const Record& last = other.mRecords.back();
    return fits(other.mFirstLine, other.mBaseOffset, 0) &&
           fits(other.mFirstLine + last.line, other.mBaseOffset + last.offset, last.length) &&
           mGroups.size() + other.mGroups.size() < kIndexLimit &&
           qint64(mReplaced.size()) + other.mReplaced.size() < qint64(kUnset);
}

void HitBlock::take(const HitBlock& other)
{
    if (!canTake(other))
        throw IllegalCastException(QStringLiteral("HitBlock -- the hits do not fit the block"));
    mRecords.reserve(mRecords.size() + other.mRecords.size());
    // The other block's replacement texts are appended in one piece after the loop, so their
    // starts all shift by the same amount: with 10 characters held here, a start of 4 becomes 14.
    const auto replacedBase = quint32(mReplaced.size());
    for (const Record& record : other.mRecords) {
        const Kind kind = record.kind();
        const quint32 index = record.index();
        const auto ownIndex = quint32(mGroups.size());
        if (kind == Kind::Matched)
            mGroups.insert(mGroups.end(), other.mGroups.begin() + index,
                           other.mGroups.begin() + index + matchedValues(mGroupCount));
        else if (kind == Kind::Replaced) {
            mGroups.push_back(replacedBase + other.mGroups[index]);
            mGroups.push_back(other.mGroups[index + 1]);
        }
        addRecordOf(kind, other.mFirstLine + record.line, other.mBaseOffset + record.offset, record.length,
                    kind == Kind::Matched || kind == Kind::Replaced ? ownIndex : index);
    }
    mReplaced += other.mReplaced;
}

void HitBlock::squeeze()
{
    mRecords.shrink_to_fit();
    mGroups.shrink_to_fit();
    mReplaced.squeeze();
    if (mExplicit)
        mKept.shrink_to_fit();
}

std::shared_ptr<HitBlock> HitBlock::copy() const
{
    auto other = mExplicit ? std::make_shared<HitBlock>()
                 : mParent ? std::make_shared<HitBlock>(mParent, mFirstLine, mGroupCount)
                           : std::make_shared<HitBlock>(mSource, mFirstLine, mBaseOffset, mGroupCount,
                                                        mRematchBytes);
    other->mRecords = mRecords;
    other->mGroups = mGroups;
    other->mReplaced = mReplaced;
    if (mExplicit) {
        std::lock_guard lock(mKeptMutex);
        other->mKept = mKept;
        return other;
    }
    // Both blocks hold the same records from here on, as two lists of shared records do.
    if (isEmpty())
        return other;
    // From here on, runs neither made nor settled are made first, so a copy may have to read the
    // file.
    const RunTable* mine = table();
    auto* table = new RunTable(mine->runs.size());
    other->mTable.store(table, std::memory_order_release);
    for (size_t r = 0; r < mine->runs.size(); ++r) {
        // A settled run's records are made again by each block from what it kept.
        table->settled[r] = mine->settled[r];
        const Run* run = mine->runs[r].load(std::memory_order_acquire);
        // A run settled and without records needs only its settled state, which was shared above.
        if (!run && table->settled[r])
            continue;
        // runOf takes a hit number, not a run number: run 2 begins at hit 256.
        if (!run)
            run = runOf(qsizetype(r) * kRunHits);
        // The new run has its own list of pointers to the same records. Putting another record in
        // one block's slot leaves the other block alone, while a change inside a shared record
        // shows in both.
        auto* same = new Run;
        same->kept = run->kept;
        same->lines = run->lines;
        // The release store pairs with the acquire loads of readers, so whoever sees the run also
        // sees its filled lists.
        table->runs[r].store(same, std::memory_order_release);
    }
    return other;
}

void HitBlock::removeLast()
{
    // The block must not be empty, since popping from an empty vector is undefined. The removed
    // hit's values stay in mGroups, which keeps the other hits' indexes right.
    std::lock_guard lock(mKeptMutex);
    if (mExplicit) {
        mKept.pop_back();
        return;
    }
    const qsizetype k = size() - 1;
    mRecords.pop_back();
    // The run's list must shrink with mRecords to stay in step by position: of 257 hits, the last
    // is hit 256, the first of run 2.
    if (RunTable* table = mTable.load(std::memory_order_relaxed))
        if (Run* run = table->runs[size_t(k / kRunHits)].load(std::memory_order_relaxed))
            run->kept.pop_back();
}

qint64 HitBlock::lineNumber(qsizetype k) const
{
    if (mExplicit) {
        const auto& hit = mKept[size_t(k)];
        return hit && hit->lineDesc ? hit->lineDesc->lineNumber : -1;
    }
    // A record given in place of the file's keeps its own number.
    if (const RunTable* table = mTable.load(std::memory_order_acquire))
        if (const Run* run = table->runs[size_t(k / kRunHits)].load(std::memory_order_acquire)) {
            const auto& hit = run->kept[size_t(k % kRunHits)];
            if (hit && hit->lineDesc)
                return hit->lineDesc->lineNumber;
        }
    return mFirstLine + mRecords[size_t(k)].line;
}

qint64 HitBlock::filePosition(qsizetype k) const
{
    if (mExplicit) {
        const auto& hit = mKept[size_t(k)];
        return hit && hit->lineDesc ? hit->lineDesc->filePosition : -1;
    }
    // The stored offset is a hit number here, so the question passes up through the parents until
    // a block that knows the position answers.
    if (mParent)
        return mParent->filePosition(qsizetype(mRecords[size_t(k)].offset));
    return mBaseOffset + mRecords[size_t(k)].offset;
}

qint64 HitBlock::bytes() const
{
    // Capacities are counted rather than sizes, as unused room takes memory too. For mKept and the
    // runs this covers the pointers, not the records they point to.
    qint64 kept = qint64(mKept.capacity() * sizeof(mKept[0]));
    if (const RunTable* table = mTable.load(std::memory_order_acquire)) {
        kept += qint64(sizeof(RunTable) + table->runs.size() * sizeof(table->runs[0]) +
                       table->settled.size() * sizeof(table->settled[0]));
        for (const auto& settled : table->settled)
            kept += settled ? settled->bytesHeld() : 0;
        for (const auto& cell : table->runs)
            if (const Run* run = cell.load(std::memory_order_acquire))
                kept += qint64(sizeof(Run) + run->kept.capacity() * sizeof(run->kept[0]));
    }
    return qint64(sizeof(HitBlock) + mRecords.capacity() * sizeof(Record) +
                  mGroups.capacity() * sizeof(quint32) + size_t(mReplaced.capacity()) * sizeof(QChar)) +
           kept;
}
