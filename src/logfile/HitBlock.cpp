#include "logfile/HitBlock.h"

#include "logfile/LineIndex.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kWindow = 256 << 10;

// The bytes of recent hits on this thread: records made one after another mostly lie close
// together in the file, so one read serves many of them.
struct ReadWindow
{
    const LineIndex* source = nullptr;
    quint64 sourceId = 0;
    qint64 begin = 0;
    qint64 size = 0;
    std::vector<char> bytes;
};

thread_local ReadWindow tWindow;

// A matcher of the pattern last used for groups on this thread.
struct RematchCache
{
    const Pcre2Regex* regex = nullptr;
    std::shared_ptr<const Pcre2Regex> owner;
    std::unique_ptr<Pcre2Matcher> matcher;
};

thread_local RematchCache tRematch;

Pcre2Matcher& matcherFor(const std::shared_ptr<const Pcre2Regex>& regex)
{
    if (tRematch.regex != regex.get()) {
        tRematch.matcher = std::make_unique<Pcre2Matcher>(regex);
        tRematch.owner = regex;
        tRematch.regex = regex.get();
    }
    return *tRematch.matcher;
}

bool isAscii(const char* data, qsizetype length)
{
    quint64 bits = 0;
    qsizetype i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= quint8(data[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

// UTF-16 units of valid UTF-8 bytes: one per character, two for one past U+FFFF.
qsizetype unitsOf(const char* data, qsizetype length)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto byte = quint8(data[i]);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

} // namespace

HitBlock::HitBlock(std::shared_ptr<const LineIndex> source, qint64 firstLine, qint64 baseOffset,
                   int groupCount, std::shared_ptr<const Pcre2Regex> rematch)
    : mSource(std::move(source)), mRematch(std::move(rematch)), mFirstLine(firstLine),
      mBaseOffset(baseOffset), mGroupCount(groupCount)
{
}

HitBlock::HitBlock() : mExplicit(true) {}

HitBlock::~HitBlock() = default;

bool HitBlock::fits(qint64 lineNumber, qint64 offset, qint64 length) const
{
    const qint64 line = lineNumber - mFirstLine;
    const qint64 at = offset - mBaseOffset;
    return !mExplicit && line >= 0 && line < qint64(kUnset) && at >= 0 && at < qint64(kUnset) &&
           length >= 0 && length < qint64(kUnset) &&
           mGroups.size() + size_t(2 * mGroupCount) < (size_t(1) << kIndexBits);
}

void HitBlock::addRecordOf(Kind kind, qint64 lineNumber, qint64 offset, qint64 length, quint32 index)
{
    if (!fits(lineNumber, offset, length))
        throw OutOfBoundsException(
            QStringLiteral("HitBlock -- line %1 does not fit the block").arg(lineNumber));
    mRecords.push_back(Record{quint32(lineNumber - mFirstLine), quint32(offset - mBaseOffset),
                              quint32(length), (quint32(kind) << kIndexBits) | index});
}

void HitBlock::addMatched(qint64 lineNumber, qint64 offset, qint64 length, const size_t* offsets)
{
    const auto index = quint32(mGroups.size());
    addRecordOf(Kind::Matched, lineNumber, offset, length, index);
    for (int i = 0; i < 2 * mGroupCount; ++i)
        mGroups.push_back(offsets[i] > size_t(length) ? kUnset : quint32(offsets[i]));
}

void HitBlock::addPlain(qint64 lineNumber, qint64 offset, qint64 length)
{
    addRecordOf(Kind::Plain, lineNumber, offset, length, 0);
}

void HitBlock::addRematch(qint64 lineNumber, qint64 offset, qint64 length)
{
    addRecordOf(mRematch ? Kind::Rematch : Kind::Plain, lineNumber, offset, length, 0);
}

void HitBlock::addReplaced(qint64 lineNumber, qint64 offset, qint64 length, const QString& text)
{
    const auto index = quint32(mGroups.size());
    addRecordOf(Kind::Replaced, lineNumber, offset, length, index);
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
    if (mExplicit || other.mExplicit || other.mSource != mSource || other.mRematch != mRematch ||
        other.mGroupCount != mGroupCount || other.mRecords.empty())
        return other.mRecords.empty() && !other.mExplicit;
    const Record& last = other.mRecords.back();
    return fits(other.mFirstLine, other.mBaseOffset, 0) &&
           fits(other.mFirstLine + last.line, other.mBaseOffset + last.offset, last.length) &&
           mGroups.size() + other.mGroups.size() < (size_t(1) << kIndexBits) &&
           qint64(mReplaced.size()) + other.mReplaced.size() < qint64(kUnset);
}

void HitBlock::take(const HitBlock& other)
{
    if (!canTake(other))
        throw IllegalCastException(QStringLiteral("HitBlock -- the hits do not fit the block"));
    mRecords.reserve(mRecords.size() + other.mRecords.size());
    const auto replacedBase = quint32(mReplaced.size());
    for (const Record& record : other.mRecords) {
        const auto kind = Kind(record.info >> kIndexBits);
        const quint32 index = record.info & ((1u << kIndexBits) - 1);
        const auto ownIndex = quint32(mGroups.size());
        if (kind == Kind::Matched)
            mGroups.insert(mGroups.end(), other.mGroups.begin() + index,
                           other.mGroups.begin() + index + 2 * mGroupCount);
        else if (kind == Kind::Replaced) {
            mGroups.push_back(replacedBase + other.mGroups[index]);
            mGroups.push_back(other.mGroups[index + 1]);
        }
        addRecordOf(kind, other.mFirstLine + record.line, other.mBaseOffset + record.offset, record.length,
                    kind == Kind::Matched || kind == Kind::Replaced ? ownIndex : 0);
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

std::shared_ptr<SearchDescriptor>& HitBlock::slot(qsizetype k)
{
    hit(k);
    std::lock_guard lock(mKeptMutex);
    return mKept[size_t(k)];
}

std::shared_ptr<HitBlock> HitBlock::copy() const
{
    // Both blocks hold the same records from here on, as two lists of shared records do.
    for (qsizetype k = 0; k < size(); ++k)
        hit(k);
    auto other = mExplicit
                     ? std::make_shared<HitBlock>()
                     : std::make_shared<HitBlock>(mSource, mFirstLine, mBaseOffset, mGroupCount, mRematch);
    other->mRecords = mRecords;
    other->mGroups = mGroups;
    other->mReplaced = mReplaced;
    std::lock_guard lock(mKeptMutex);
    other->mKept = mKept;
    other->mAnyKept.store(!mKept.empty());
    return other;
}

void HitBlock::removeLast()
{
    std::lock_guard lock(mKeptMutex);
    if (mExplicit) {
        mKept.pop_back();
        return;
    }
    mRecords.pop_back();
    if (!mKept.empty())
        mKept.pop_back();
}

qint64 HitBlock::lineNumber(qsizetype k) const
{
    if (!mExplicit && mAnyKept.load(std::memory_order_acquire)) {
        // A record given in place of the file's keeps its own number.
        std::lock_guard lock(mKeptMutex);
        if (mKept[size_t(k)] && mKept[size_t(k)]->lineDesc)
            return mKept[size_t(k)]->lineDesc->lineNumber;
    }
    if (mExplicit) {
        const auto& hit = mKept[size_t(k)];
        return hit && hit->lineDesc ? hit->lineDesc->lineNumber : -1;
    }
    return mFirstLine + mRecords[size_t(k)].line;
}

qint64 HitBlock::filePosition(qsizetype k) const
{
    if (mExplicit) {
        const auto& hit = mKept[size_t(k)];
        return hit && hit->lineDesc ? hit->lineDesc->filePosition : -1;
    }
    return mBaseOffset + mRecords[size_t(k)].offset;
}

std::shared_ptr<SearchDescriptor> HitBlock::hit(qsizetype k) const
{
    {
        std::lock_guard lock(mKeptMutex);
        if (mExplicit)
            return mKept[size_t(k)];
        if (!mKept.empty() && mKept[size_t(k)])
            return mKept[size_t(k)];
    }
    // Made outside the lock; should another thread make the same record meanwhile, the first kept wins.
    std::shared_ptr<SearchDescriptor> made = makeRecord(k);
    std::lock_guard lock(mKeptMutex);
    if (mKept.empty()) {
        mKept.resize(mRecords.size());
        mAnyKept.store(true, std::memory_order_release);
    }
    auto& slot = mKept[size_t(k)];
    if (!slot)
        slot = std::move(made);
    return slot;
}

std::shared_ptr<SearchDescriptor> HitBlock::look(qsizetype k) const
{
    if (mExplicit || mAnyKept.load(std::memory_order_acquire)) {
        std::lock_guard lock(mKeptMutex);
        if (mExplicit)
            return mKept[size_t(k)];
        if (!mKept.empty() && mKept[size_t(k)])
            return mKept[size_t(k)];
    }
    return makeRecord(k);
}

std::shared_ptr<SearchDescriptor> HitBlock::makeRecord(qsizetype k) const
{
    if (mExplicit) {
        std::lock_guard lock(mKeptMutex);
        return mKept[size_t(k)];
    }
    const Record& record = mRecords[size_t(k)];
    const qint64 line = mFirstLine + record.line;
    const qint64 position = mBaseOffset + record.offset;
    const auto kind = Kind(record.info >> kIndexBits);
    const quint32 index = record.info & ((1u << kIndexBits) - 1);
    if (kind == Kind::Replaced)
        return SearchDescriptor::makeHit(line, position, mReplaced.mid(mGroups[index], mGroups[index + 1]));

    // The line's bytes, through this thread's window over the file.
    const qint64 length = record.length;
    ReadWindow& window = tWindow;
    const quint64 id = mSource ? mSource->id() : 0;
    if (window.source != mSource.get() || window.sourceId != id || position < window.begin ||
        position + length > window.begin + window.size) {
        const Record& last = mRecords.back();
        const qint64 blockEnd = mBaseOffset + last.offset + last.length;
        const qint64 want = std::max(length, std::min(kWindow, blockEnd - position));
        window.bytes.resize(size_t(std::max<qint64>(want, 1)));
        const qint64 got = mSource ? mSource->readInto(position, want, window.bytes.data()) : -1;
        window.source = mSource.get();
        window.sourceId = id;
        window.begin = position;
        window.size = std::max<qint64>(got, 0);
    }
    const char* data = window.bytes.data() + (position - window.begin);
    const qint64 available = std::clamp<qint64>(window.begin + window.size - position, 0, length);
    QString text = QString::fromUtf8(data, qsizetype(available));
    // A file cut short since the search gives the text it still has, and no groups that would
    // point past it.
    if (kind == Kind::Plain || available < length)
        return SearchDescriptor::makeHit(line, position, std::move(text));

    constexpr int kInlineGroups = 8;
    qsizetype inlineOffsets[2 * kInlineGroups];
    std::vector<qsizetype> spilled;
    if (kind == Kind::Matched && isAscii(data, qsizetype(length))) {
        qsizetype* offsets = inlineOffsets;
        if (mGroupCount > kInlineGroups) {
            spilled.resize(size_t(2 * mGroupCount));
            offsets = spilled.data();
        }
        for (int i = 0; i < 2 * mGroupCount; ++i) {
            const quint32 at = mGroups[index + quint32(i)];
            offsets[i] = at == kUnset ? -1 : qsizetype(at);
        }
        return SearchDescriptor::makeHit(line, position, std::move(text), offsets, mGroupCount);
    }
    if (kind == Kind::Matched && QByteArrayView(data, qsizetype(length)).isValidUtf8()) {
        qsizetype* offsets = inlineOffsets;
        if (mGroupCount > kInlineGroups) {
            spilled.resize(size_t(2 * mGroupCount));
            offsets = spilled.data();
        }
        for (int i = 0; i < 2 * mGroupCount; ++i) {
            const quint32 at = mGroups[index + quint32(i)];
            offsets[i] = at == kUnset ? -1 : unitsOf(data, qsizetype(at));
        }
        return SearchDescriptor::makeHit(line, position, std::move(text), offsets, mGroupCount);
    }
    // Byte offsets into invalid UTF-8 do not map to characters one for one: match the text.
    if (!mRematch)
        return SearchDescriptor::makeHit(line, position, std::move(text));
    try {
        Pcre2Matcher& matcher = matcherFor(mRematch);
        if (matcher.match(text)) {
            const MatchGroups groups = matcher.groups();
            return SearchDescriptor::makeHit(line, position, std::move(text), &groups);
        }
    } catch (const RegexException&) {
        // A line the scan found is a hit, with or without its groups.
    }
    return SearchDescriptor::makeHit(line, position, std::move(text));
}

qint64 HitBlock::bytes() const
{
    return qint64(sizeof(HitBlock) + mRecords.capacity() * sizeof(Record) +
                  mGroups.capacity() * sizeof(quint32) + size_t(mReplaced.capacity()) * sizeof(QChar) +
                  mKept.capacity() * sizeof(mKept[0]));
}
