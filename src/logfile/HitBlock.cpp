#include "logfile/HitBlock.h"

#include "logfile/LineIndex.h"
#include "platform/Disposal.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"
#include "platform/SlabRooms.h"
#include "platform/TextBuffers.h"

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ASCII bytes widened to UTF-16 units, sixteen at a time where the processor allows; false (with
// `to` partly written) as soon as a byte is not ASCII.
bool widenAscii(const char* from, qsizetype length, char16_t* to)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= length; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(bytes) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < length; ++i) {
        const auto byte = quint8(from[i]);
        if (byte >= 0x80)
            return false;
        to[i] = byte;
    }
    return true;
}

// The bytes of a run of hits on this thread, read at once.
struct RunBytes
{
    std::unique_ptr<char[]> data;
    qint64 capacity = 0;

    char* reserve(qint64 size)
    {
        if (size > capacity) {
            capacity = std::max<qint64>(size, 64 << 10);
            data.reset(new char[size_t(capacity)]);
        }
        return data.get();
    }
};

thread_local RunBytes tRunBytes;

// A run of hits whose bytes lie further apart than this is read hit by hit through the window.
constexpr qint64 kRunReadLimit = 8 << 20;

// A hit's line and match, side by side in the run's one block of lines.
struct RunLine
{
    LineDescriptor line;
    SearchMatch match;
};

// The lines of a run, and the room for their spans that a recording asks for, in one block for the
// whole run. The lines go first: their span lists never free the room they were lent.
struct RunLines
{
    explicit RunLines(qsizetype lineCount) : lines(new RunLine[size_t(lineCount)]), count(lineCount) {}
    ~RunLines()
    {
        lines.reset();
        SlabRooms::give(spanRoom.load(std::memory_order_relaxed));
    }
    RunLines(const RunLines&) = delete;
    RunLines& operator=(const RunLines&) = delete;

    std::unique_ptr<RunLine[]> lines;
    qsizetype count;
    // Room for spansPerLine spans per line, made by the first recording that asks: how many per
    // line first, then each line's room in turn.
    std::atomic<void*> spanRoom{nullptr};

    static constexpr size_t kRoomHeader = 16;
    static size_t stride(qsizetype perLine)
    {
        return (PackedList<LineMetaData>::storageBytes(perLine) + 15) / 16 * 16;
    }
    static qsizetype perLineOf(const void* room) { return *static_cast<const qsizetype*>(room); }
    static void* roomOf(void* room, qsizetype line)
    {
        return static_cast<char*>(room) + kRoomHeader + size_t(line) * stride(perLineOf(room));
    }
};

} // namespace

struct HitBlock::Run
{
    std::vector<std::shared_ptr<SearchDescriptor>> kept;
    std::shared_ptr<RunLines> lines;
};

struct HitBlock::RunTable
{
    explicit RunTable(size_t count) : runs(count) {}
    ~RunTable()
    {
        for (auto& run : runs)
            delete run.load(std::memory_order_relaxed);
    }
    RunTable(const RunTable&) = delete;
    RunTable& operator=(const RunTable&) = delete;

    std::vector<std::atomic<Run*>> runs;
};

HitBlock::HitBlock(std::shared_ptr<const LineIndex> source, qint64 firstLine, qint64 baseOffset,
                   int groupCount, std::shared_ptr<const Pcre2Regex> rematch)
    : mSource(std::move(source)), mRematch(std::move(rematch)), mFirstLine(firstLine),
      mBaseOffset(baseOffset), mGroupCount(groupCount)
{
}

HitBlock::HitBlock() : mExplicit(true) {}

HitBlock::~HitBlock()
{
    // The records and lines of a block go on the disposal thread, wherever the last reference to
    // them goes: a window that lets go of a million hits must not wait for them.
    if (RunTable* table = mTable.load(std::memory_order_relaxed))
        Disposal::deleteLater<RunTable>(table);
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
           mGroups.size() + size_t(2 * mGroupCount) < (size_t(1) << kIndexBits);
}

void HitBlock::addRecordOf(Kind kind, qint64 lineNumber, qint64 offset, qint64 length, quint32 index)
{
    if (!fits(lineNumber, offset, length))
        throw OutOfBoundsException(
            QStringLiteral("HitBlock -- line %1 does not fit the block").arg(lineNumber));
    if (mTable.load(std::memory_order_relaxed))
        throw IllegalCastException(
            QStringLiteral("HitBlock -- a block whose records were made takes no hits"));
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

HitBlock::RunTable* HitBlock::table() const
{
    RunTable* table = mTable.load(std::memory_order_acquire);
    if (!table) {
        std::lock_guard lock(mKeptMutex);
        table = mTable.load(std::memory_order_relaxed);
        if (!table) {
            table = new RunTable(size_t((size() + kRunHits - 1) / kRunHits));
            mTable.store(table, std::memory_order_release);
        }
    }
    return table;
}

HitBlock::Run* HitBlock::runOf(qsizetype k) const
{
    const size_t r = size_t(k / kRunHits);
    if (Run* run = table()->runs[r].load(std::memory_order_acquire))
        return run;
    return makeRun(r, Bytes());
}

void HitBlock::makeRecords(const char* bytes, qint64 base, qint64 size) const
{
    if (mExplicit || isEmpty())
        return;
    RunTable* runs = table();
    for (size_t r = 0; r < runs->runs.size(); ++r)
        if (!runs->runs[r].load(std::memory_order_acquire))
            makeRun(r, Bytes{bytes, base, size});
}

bool HitBlock::recordsMade() const
{
    const RunTable* runs = mTable.load(std::memory_order_acquire);
    if (!runs)
        return false;
    for (const auto& run : runs->runs)
        if (!run.load(std::memory_order_acquire))
            return false;
    return true;
}

std::shared_ptr<SearchDescriptor>& HitBlock::slot(qsizetype k)
{
    if (mExplicit) {
        return mKept[size_t(k)];
    }
    return runOf(k)->kept[size_t(k % kRunHits)];
}

std::shared_ptr<HitBlock> HitBlock::copy() const
{
    auto other = mExplicit
                     ? std::make_shared<HitBlock>()
                     : std::make_shared<HitBlock>(mSource, mFirstLine, mBaseOffset, mGroupCount, mRematch);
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
    auto* table = new RunTable(size_t((size() + kRunHits - 1) / kRunHits));
    other->mTable.store(table, std::memory_order_release);
    for (qsizetype k = 0; k < size(); k += kRunHits) {
        const Run* run = runOf(k);
        table->runs[size_t(k / kRunHits)].store(new Run{run->kept, run->lines}, std::memory_order_release);
    }
    return other;
}

void HitBlock::removeLast()
{
    std::lock_guard lock(mKeptMutex);
    if (mExplicit) {
        mKept.pop_back();
        return;
    }
    const qsizetype k = size() - 1;
    mRecords.pop_back();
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
    return mBaseOffset + mRecords[size_t(k)].offset;
}

void HitBlock::reserveSpans(qsizetype first, qsizetype end, qsizetype perLine) const
{
    if (perLine <= 0)
        return;
    const auto ownRoom = [perLine](SearchDescriptor* hit) {
        if (hit && hit->lineDesc)
            hit->lineDesc->metaData.reserve(hit->lineDesc->metaData.size() + perLine);
    };
    if (mExplicit) {
        for (qsizetype k = first; k < end; ++k)
            ownRoom(record(k));
        return;
    }
    // A run at a time: its room is found once for all its lines.
    for (qsizetype k = first; k < end;) {
        Run* run = runOf(k);
        const qsizetype runEnd = std::min(end, (k / kRunHits + 1) * kRunHits);
        RunLines& lines = *run->lines;
        void* room = lines.spanRoom.load(std::memory_order_acquire);
        if (!room) {
            void* made =
                SlabRooms::take(RunLines::kRoomHeader + size_t(lines.count) * RunLines::stride(perLine));
            *static_cast<qsizetype*>(made) = perLine;
            // Should another thread have made it meanwhile, its room stays.
            if (lines.spanRoom.compare_exchange_strong(room, made, std::memory_order_acq_rel,
                                                       std::memory_order_acquire))
                room = made;
            else
                SlabRooms::give(made);
        }
        const qsizetype roomPerLine = RunLines::perLineOf(room);
        for (; k < runEnd; ++k) {
            const qsizetype j = k % kRunHits;
            SearchDescriptor* hit = run->kept[size_t(j)].get();
            LineDescriptor& line = lines.lines[size_t(j)].line;
            // The room of line j is line j's alone; a line given another record, or one that has
            // spans already, gets room of its own.
            if (hit && hit->lineDesc.get() == &line && line.metaData.capacity() == 0 &&
                roomPerLine >= perLine)
                line.metaData.useStorage(RunLines::roomOf(room, j), roomPerLine);
            else
                ownRoom(hit);
        }
    }
}

HitBlock::RunRecords HitBlock::runRecords(qsizetype k) const
{
    if (mExplicit)
        return {mKept.data(), 0, size()};
    const Run* run = runOf(k);
    const qsizetype first = k / kRunHits * kRunHits;
    return {run->kept.data(), first, first + qsizetype(run->kept.size())};
}

std::shared_ptr<SearchDescriptor> HitBlock::hit(qsizetype k) const
{
    if (mExplicit) {
        return mKept[size_t(k)];
    }
    return runOf(k)->kept[size_t(k % kRunHits)];
}

SearchDescriptor* HitBlock::record(qsizetype k) const
{
    if (mExplicit) {
        return mKept[size_t(k)].get();
    }
    return runOf(k)->kept[size_t(k % kRunHits)].get();
}

const char* HitBlock::windowBytes(qint64 position, qint64 length, qint64& available) const
{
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
    available = std::clamp<qint64>(window.begin + window.size - position, 0, length);
    return window.bytes.data() + (position - window.begin);
}

bool HitBlock::matchOf(const Record& record, const char* data, qint64 available, bool ascii, QString text,
                       SearchMatch& match) const
{
    const auto kind = Kind(record.info >> kIndexBits);
    const quint32 index = record.info & ((1u << kIndexBits) - 1);
    const qint64 length = record.length;
    // A file cut short since the search gives the text it still has, and no groups that would
    // point past it.
    if (kind == Kind::Plain || kind == Kind::Replaced || available < length)
        return false;
    constexpr int kInlineGroups = 8;
    qsizetype inlineOffsets[2 * kInlineGroups];
    std::vector<qsizetype> spilled;
    qsizetype* offsets = inlineOffsets;
    if (mGroupCount > kInlineGroups) {
        spilled.resize(size_t(2 * mGroupCount));
        offsets = spilled.data();
    }
    // ASCII text has as many characters as bytes.
    if (kind == Kind::Matched && ascii) {
        for (int i = 0; i < 2 * mGroupCount; ++i) {
            const quint32 at = mGroups[index + quint32(i)];
            offsets[i] = at == kUnset ? -1 : qsizetype(at);
        }
        match = SearchMatch(std::move(text), offsets, mGroupCount);
        return true;
    }
    if (kind == Kind::Matched && QByteArrayView(data, qsizetype(length)).isValidUtf8()) {
        for (int i = 0; i < 2 * mGroupCount; ++i) {
            const quint32 at = mGroups[index + quint32(i)];
            offsets[i] = at == kUnset ? -1 : unitsOf(data, qsizetype(at));
        }
        match = SearchMatch(std::move(text), offsets, mGroupCount);
        return true;
    }
    // Byte offsets into invalid UTF-8 do not map to characters one for one: match the text.
    if (!mRematch)
        return false;
    try {
        Pcre2Matcher& matcher = matcherFor(mRematch);
        if (matcher.match(text)) {
            match = SearchMatch(std::move(text), matcher.groups());
            return true;
        }
    } catch (const RegexException&) {
        // A line the scan found is a hit, with or without its groups.
    }
    return false;
}

HitBlock::Run* HitBlock::makeRun(size_t r, const Bytes& given) const
{
    const qsizetype first = qsizetype(r) * kRunHits;
    const qsizetype count = std::min<qsizetype>(kRunHits, size() - first);
    auto run = std::make_unique<Run>();
    run->kept.resize(size_t(count));
    // The run's records, and its lines with their matches, in one block each; every record holds
    // its block, and a line's block is held by its record, never the other way round.
    // Both go on the disposal thread, as the block's own records do.
    std::shared_ptr<SearchDescriptor[]> records(new SearchDescriptor[size_t(count)],
                                                Disposal::Deleter<SearchDescriptor[]>{});
    std::shared_ptr<RunLines> lines(new RunLines(count), Disposal::Deleter<RunLines>{});
    run->lines = lines;

    // The run's bytes in one read when they lie close together.
    qint64 begin = std::numeric_limits<qint64>::max();
    qint64 end = 0;
    qint64 units = 0;
    for (qsizetype j = 0; j < count; ++j) {
        const Record& record = mRecords[size_t(first + j)];
        if (Kind(record.info >> kIndexBits) == Kind::Replaced)
            continue;
        begin = std::min(begin, mBaseOffset + record.offset);
        end = std::max(end, mBaseOffset + record.offset + record.length);
        units += record.length + 1;
    }
    const char* bytes = nullptr;
    qint64 got = 0;
    if (units > 0 && given.data && begin >= given.base && end <= given.base + given.size) {
        bytes = given.data + (begin - given.base);
        got = end - begin;
    } else if (units > 0 && end - begin <= kRunReadLimit) {
        char* into = tRunBytes.reserve(end - begin);
        got = mSource ? mSource->readInto(begin, end - begin, into) : -1;
        got = std::max<qint64>(got, 0);
        bytes = into;
    }
    // Every text of the run in one buffer, each ending in a zero as any text does: a line's text
    // shares it until a mapping changes the line, which then gets a buffer of its own. UTF-8 never
    // takes fewer bytes than UTF-16 units.
    QString texts;
    char16_t* out = nullptr;
    QTypedArrayData<char16_t>* header = nullptr;
    if (units > 0) {
        texts = QString(qsizetype(units), Qt::Uninitialized);
        out = reinterpret_cast<char16_t*>(texts.data());
        header = texts.data_ptr().d_ptr();
    }
    qsizetype used = 0;
    // Each line's text and its match's subject hold the buffer: their references are counted at
    // once, not one atomic step each, and the ones not handed out are given back however the loop
    // ends (the buffer's own reference keeps it alive till then).
    struct CountedAhead
    {
        QTypedArrayData<char16_t>* header = nullptr;
        int left = 0;
        ~CountedAhead()
        {
            if (header && left > 0)
                header->ref_.fetchAndSubOrdered(left);
        }
    } ahead;
    if (header) {
        ahead.header = header;
        ahead.left = int(2 * count);
        header->ref_.fetchAndAddRelaxed(ahead.left);
    }
    const auto counted = [&](const char16_t* at, qsizetype size) {
        Q_ASSERT(ahead.left > 0);
        --ahead.left;
        return QString(QStringPrivate(header, const_cast<char16_t*>(at), size));
    };
    const auto shared = [&](qsizetype at, qsizetype size) {
        out[at + size] = u'\0';
        return counted(out + at, size);
    };
    const auto subjectOf = [&](const QString& text) {
        QString& own = const_cast<QString&>(text);
        if (header && own.data_ptr().d_ptr() == header)
            return counted(reinterpret_cast<const char16_t*>(text.constData()), text.size());
        return text;
    };
    for (qsizetype j = 0; j < count; ++j) {
        const Record& record = mRecords[size_t(first + j)];
        const qint64 line = mFirstLine + record.line;
        const qint64 position = mBaseOffset + record.offset;
        const auto kind = Kind(record.info >> kIndexBits);
        RunLine& made = lines->lines[size_t(j)];
        made.line.lineNumber = line;
        made.line.filePosition = position;
        SearchDescriptor& hit = records[size_t(j)];
        hit.lineDesc = std::shared_ptr<LineDescriptor>(lines, &made.line);
        run->kept[size_t(j)] = std::shared_ptr<SearchDescriptor>(records, &hit);
        if (kind == Kind::Replaced) {
            const quint32 index = record.info & ((1u << kIndexBits) - 1);
            made.line.lineText = mReplaced.mid(mGroups[index], mGroups[index + 1]);
            continue;
        }
        const qint64 length = record.length;
        qint64 available = 0;
        bool ascii = false;
        const char* data = nullptr;
        if (bytes) {
            data = bytes + (position - begin);
            available = std::clamp<qint64>(got - (position - begin), 0, length);
        } else {
            data = windowBytes(position, length, available);
        }
        if (available == 0) {
            made.line.lineText = QString::fromUtf8(data, 0);
        } else if (widenAscii(data, qsizetype(available), out + used)) {
            made.line.lineText = shared(used, qsizetype(available));
            used += qsizetype(available) + 1;
            ascii = true;
        } else {
            QString text = QString::fromUtf8(data, qsizetype(available));
            if (text.size() <= available) {
                std::copy_n(reinterpret_cast<const char16_t*>(text.constData()), text.size(), out + used);
                made.line.lineText = shared(used, text.size());
                used += text.size() + 1;
            } else {
                made.line.lineText = std::move(text);
            }
        }
        if (kind != Kind::Plain &&
            matchOf(record, data, available, ascii, subjectOf(made.line.lineText), made.match))
            hit.rxMatch = std::shared_ptr<const SearchMatch>(lines, &made.match);
    }

    RunTable* table = mTable.load(std::memory_order_acquire);
    Run* expected = nullptr;
    // Should another thread have made the same run meanwhile, the first one made stays.
    if (table->runs[r].compare_exchange_strong(expected, run.get(), std::memory_order_acq_rel,
                                               std::memory_order_acquire))
        return run.release();
    return expected;
}

std::shared_ptr<SearchDescriptor> HitBlock::look(qsizetype k) const
{
    if (mExplicit) {
        return mKept[size_t(k)];
    }
    if (const RunTable* runs = mTable.load(std::memory_order_acquire))
        if (const Run* run = runs->runs[size_t(k / kRunHits)].load(std::memory_order_acquire))
            if (const auto& kept = run->kept[size_t(k % kRunHits)])
                return kept;
    return makeRecord(k);
}

std::shared_ptr<SearchDescriptor> HitBlock::makeRecord(qsizetype k) const
{
    if (mExplicit) {
        return mKept[size_t(k)];
    }
    const Record& record = mRecords[size_t(k)];
    const qint64 line = mFirstLine + record.line;
    const qint64 position = mBaseOffset + record.offset;
    const auto kind = Kind(record.info >> kIndexBits);
    const quint32 index = record.info & ((1u << kIndexBits) - 1);
    if (kind == Kind::Replaced)
        return SearchDescriptor::makeHit(line, position, mReplaced.mid(mGroups[index], mGroups[index + 1]));
    qint64 available = 0;
    const char* data = windowBytes(position, record.length, available);
    QString text = QString::fromUtf8(data, qsizetype(available));
    SearchMatch match;
    if (!matchOf(record, data, available, TextBuffers::isAscii(data, qsizetype(available)), text, match))
        return SearchDescriptor::makeHit(line, position, std::move(text));
    auto hit = SearchDescriptor::makeHit(line, position, std::move(text));
    hit->rxMatch = std::make_shared<const SearchMatch>(std::move(match));
    return hit;
}

qint64 HitBlock::bytes() const
{
    qint64 kept = qint64(mKept.capacity() * sizeof(mKept[0]));
    if (const RunTable* table = mTable.load(std::memory_order_acquire)) {
        kept += qint64(sizeof(RunTable) + table->runs.size() * sizeof(table->runs[0]));
        for (const auto& cell : table->runs)
            if (const Run* run = cell.load(std::memory_order_acquire))
                kept += qint64(sizeof(Run) + run->kept.capacity() * sizeof(run->kept[0]));
    }
    return qint64(sizeof(HitBlock) + mRecords.capacity() * sizeof(Record) +
                  mGroups.capacity() * sizeof(quint32) + size_t(mReplaced.capacity()) * sizeof(QChar)) +
           kept;
}
