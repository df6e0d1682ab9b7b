#include "logfile/HitBlock.h"

#include "logfile/LineIndex.h"
#include "platform/Cpu.h"
#include "platform/Disposal.h"
#include "platform/Exceptions.h"
#include "platform/MappedFile.h"
#include "platform/Pcre2Regex.h"
#include "platform/SlabRooms.h"
#include "platform/TextBuffers.h"

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace {

constexpr qint64 kWindow = 256 << 10;
// A read of the file costs about as much as copying ten kilobytes more: a walk whose lines lie
// further apart than this is served cheaper by small reads, so a window that served few lines for
// its size is followed by a smaller one.
constexpr qint64 kBytesPerLineServed = 16 << 10;
constexpr qint64 kSmallWindow = 4 << 10;
// Lines read ahead together lie no further apart than this: a gap costs less to read than a read
// of its own does.
constexpr qint64 kReadAheadGap = 16 << 10;
// A stretch of a mapping taken as one window: the file's state is asked once per stretch.
constexpr qint64 kMappedWindow = 1 << 20;

// The bytes of recent hits on this thread: records made one after another mostly lie close
// together in the file, so one read serves many of them. A walk that skips most lines reads less
// at a time.
struct ReadWindow
{
    const LineIndex* source = nullptr;
    quint64 sourceId = 0;
    qint64 begin = 0;
    qint64 size = 0;
    qint64 served = 0;
    // What the window holds: bytes' own, or a stretch of the file's mapping.
    const char* data = nullptr;
    const MappedFile* mapping = nullptr;
    std::vector<char> bytes;
};

thread_local ReadWindow tWindow;
thread_local int tMappedReads = 0;

// While this thread walks, the pages its walk maps stay mapped (MappedFile::releaseSoon).
thread_local std::optional<MappedFile::Walk> tWalk;

// Set while a run settles on this thread: its records go at once, on the thread that made and
// mapped them, instead of piling up for the disposal thread while the walk makes more.
thread_local bool tFreeHere = false;

// The deleter of a run's records and lines: on the disposal thread, unless the run settles.
template <class T> struct RunDeleter
{
    void operator()(std::remove_extent_t<T>* item) const
    {
        if (!tFreeHere) {
            Disposal::deleteLater<T>(item);
        } else if constexpr (std::is_array_v<T>) {
            delete[] item;
        } else {
            delete item;
        }
    }
};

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

// A hit's line and match, side by side in the run's one block of lines, and where the line's text
// stands in the run's buffer of texts (-1: a text of its own), to tell a changed line when the run
// settles.
struct RunLine
{
    LineDescriptor line;
    SearchMatch match;
    // The text as made (sharing its buffer): a changed line keeps only what differs from it.
    QString made;
    bool kept = false;

    void keepMade()
    {
        made = line.lineText;
        kept = true;
    }
    bool unchanged() const
    {
        return kept && line.lineText.size() == made.size() &&
               (made.isEmpty() || line.lineText.constData() == made.constData());
    }
};

// How a settled line's text is kept: not at all (the file's, or the parent's, is its text), whole in
// one of three forms, the smallest that holds it exactly, or as the part a mapping changed between
// a start and an end the line shares with its source's text (their lengths, then the part in
// Latin-1 or UTF-16).
enum class Form : quint32 {
    Source = 0,
    Latin1 = 1,
    Utf8 = 2,
    Utf16 = 3,
    SplicedLatin1 = 4,
    SplicedUtf16 = 5
};
constexpr quint32 kFormShift = 29;
// A shared start and end shorter than this together are not worth their lengths.
constexpr qsizetype kSpliceAtLeast = 16;
constexpr quint32 kEndMask = (1u << kFormShift) - 1;

Form formOf(QStringView text)
{
    if (QtPrivate::isLatin1(text))
        return Form::Latin1;
    // A lone surrogate has no UTF-8 form.
    return QtPrivate::isValidUtf16(text) ? Form::Utf8 : Form::Utf16;
}

// A span a settled run keeps: its positions and its commands, one of the run's command lists.
struct KeptSpan
{
    qint32 start;
    qint32 end;
    quint32 commands;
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
    // Hits of the run counted as finished (settle).
    std::atomic<qsizetype> finished{0};
};

// What a settled run keeps: per hit the end of its kept text in bytes, with the text's form in the
// top two bits (a hit of the source's text keeps none), the texts side by side, and the kept spans,
// all in one lasting block: it stays while the records of the runs after it are made and freed.
struct HitBlock::Settled
{
    Settled(qsizetype hits, size_t kept, size_t text)
        : count(hits), spanCount(kept),
          room(SlabRooms::takeLasting(size_t(hits) * sizeof(quint32) * (kept > 0 ? 2 : 1) +
                                      kept * sizeof(KeptSpan) + text)),
          textBytes(text)
    {
        static_assert(alignof(KeptSpan) == alignof(quint32), "the kept spans follow their ends");
        entries = static_cast<quint32*>(room);
        quint32* after = entries + hits;
        if (kept > 0) {
            spanEnds = after;
            spans = reinterpret_cast<KeptSpan*>(after + hits);
            bytes = reinterpret_cast<char*>(spans + kept);
        } else {
            bytes = reinterpret_cast<char*>(after);
        }
    }
    ~Settled() { SlabRooms::give(room); }
    Settled(const Settled&) = delete;
    Settled& operator=(const Settled&) = delete;

    const qsizetype count;
    const size_t spanCount;
    void* const room;
    const size_t textBytes;
    quint32* entries = nullptr;
    // Per hit, the end of its spans in spans; none when the run keeps none.
    quint32* spanEnds = nullptr;
    KeptSpan* spans = nullptr;
    char* bytes = nullptr;
    qint64 longest = 0;
    std::vector<CmdList> commands;

    Form form(qsizetype j) const { return Form(entries[size_t(j)] >> kFormShift); }
    quint32 begin(qsizetype j) const { return j == 0 ? 0 : entries[size_t(j) - 1] & kEndMask; }
    quint32 end(qsizetype j) const { return entries[size_t(j)] & kEndMask; }
    quint32 spanBegin(qsizetype j) const { return j == 0 ? 0 : spanEnds[size_t(j) - 1]; }
    bool hasSpans(qsizetype j) const { return spanEnds && spanEnds[size_t(j)] > spanBegin(j); }
    bool spliced(qsizetype j) const { return form(j) >= Form::SplicedLatin1; }
    // Hit j's kept text into out; false when it keeps none. source: the hit's text as its source
    // gives it, for a spliced one.
    bool text(qsizetype j, QString& out, const QString* source) const
    {
        const Form kept = form(j);
        if (kept == Form::Source)
            return false;
        const char* from = bytes + begin(j);
        const qsizetype size = qsizetype(end(j) - begin(j));
        if (kept >= Form::SplicedLatin1) {
            quint32 shared[2];
            std::memcpy(shared, from, sizeof(shared));
            const qsizetype have = source ? source->size() : 0;
            // A source cut short since gives what it still has.
            const qsizetype head = std::min<qsizetype>(shared[0], have);
            const qsizetype tail = std::min<qsizetype>(shared[1], have - head);
            const char* middle = from + sizeof(shared);
            const bool latin1 = kept == Form::SplicedLatin1;
            const qsizetype middleBytes = size - qsizetype(sizeof(shared));
            const qsizetype middleSize = latin1 ? middleBytes : middleBytes / 2;
            TextBuffers::setLength(out, head + middleSize + tail);
            char16_t* to = reinterpret_cast<char16_t*>(out.data());
            if (head > 0)
                std::memcpy(to, source->constData(), size_t(head) * 2);
            if (latin1)
                TextBuffers::widenLatin1(middle, middleSize, to + head);
            else if (middleSize > 0)
                std::memcpy(to + head, middle, size_t(middleSize) * 2);
            if (tail > 0)
                std::memcpy(to + head + middleSize, source->constData() + have - tail, size_t(tail) * 2);
            return true;
        }
        switch (kept) {
        case Form::Latin1:
            TextBuffers::setLength(out, size);
            TextBuffers::widenLatin1(from, size, reinterpret_cast<char16_t*>(out.data()));
            break;
        case Form::Utf8:
            out = QString::fromUtf8(from, size);
            break;
        default:
            TextBuffers::assign(out, QStringView(reinterpret_cast<const char16_t*>(from), size / 2));
            break;
        }
        return true;
    }
    // Gives hit j's line, made again from its source, the text and spans kept of it.
    void restore(qsizetype j, LineDescriptor& line) const;
    qint64 bytesHeld() const
    {
        return qint64(sizeof(Settled) + size_t(count) * sizeof(quint32) * (spanEnds ? 2 : 1) +
                      spanCount * sizeof(KeptSpan) + textBytes + commands.capacity() * sizeof(CmdList));
    }
};

struct HitBlock::RunTable
{
    explicit RunTable(size_t count) : runs(count), settled(count) {}
    ~RunTable()
    {
        for (auto& run : runs)
            delete run.load(std::memory_order_relaxed);
        // A settled run's kept state goes here and not through the disposal thread's queue; it
        // counts as a run all the same, so that a large let-go gives its memory back.
        Disposal::countDestroyedHere(qulonglong(
            std::count_if(settled.begin(), settled.end(), [](const auto& kept) { return bool(kept); })));
    }
    RunTable(const RunTable&) = delete;
    RunTable& operator=(const RunTable&) = delete;

    std::vector<std::atomic<Run*>> runs;
    // Written only as a run settles, when no other thread reads the block; immutable once made, so
    // copies of the block share them.
    std::vector<std::shared_ptr<const Settled>> settled;
};

// Pairs of positions, -1 for an unset group and for one past the hit's text; a few groups are held
// here, more on the heap.
class HitBlock::GroupPositions
{
public:
    explicit GroupPositions(int groupCount) : mCount(2 * groupCount)
    {
        if (groupCount > kInlineGroups) {
            mSpilled.resize(size_t(mCount));
            mPositions = mSpilled.data();
        }
    }
    GroupPositions(const GroupPositions&) = delete;
    GroupPositions& operator=(const GroupPositions&) = delete;

    // groups: the hit's offsets in mGroups; position turns each set one, at most limit, into the
    // text's (the offset itself when not given).
    template <typename Position>
    const qsizetype* of(const quint32* groups, qsizetype limit, Position position)
    {
        for (int i = 0; i < mCount; ++i) {
            const quint32 at = groups[i];
            mPositions[i] = at == kUnset || qsizetype(at) > limit ? -1 : position(at);
        }
        return mPositions;
    }
    const qsizetype* of(const quint32* groups, qsizetype limit)
    {
        return of(groups, limit, [](quint32 at) { return qsizetype(at); });
    }

private:
    static constexpr int kInlineGroups = 8;
    const int mCount;
    qsizetype mInline[2 * kInlineGroups];
    std::vector<qsizetype> mSpilled;
    qsizetype* mPositions = mInline;
};

HitBlock::HitBlock(std::shared_ptr<const LineIndex> source, qint64 firstLine, qint64 baseOffset,
                   int groupCount, std::shared_ptr<const Pcre2Regex> rematch)
    : mSource(std::move(source)), mRematch(std::move(rematch)), mFirstLine(firstLine),
      mBaseOffset(baseOffset), mGroupCount(groupCount)
{
}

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
    if (!mKept.empty())
        Disposal::deleteLater<std::vector<std::shared_ptr<SearchDescriptor>>>(
            new std::vector<std::shared_ptr<SearchDescriptor>>(std::move(mKept)));
}

bool HitBlock::fits(qint64 lineNumber, qint64 offset, qint64 length) const
{
    const qint64 line = lineNumber - mFirstLine;
    const qint64 at = offset - mBaseOffset;
    return !mExplicit && line >= 0 && line < qint64(kUnset) && at >= 0 && at < qint64(kUnset) &&
           length >= 0 && length < qint64(kUnset) && mGroups.size() + size_t(2 * mGroupCount) < kIndexLimit;
}

bool HitBlock::fitsDerived(qint64 lineNumber, qsizetype parentHit, qsizetype length) const
{
    return mParent && parentHit < mParent->size() && fits(lineNumber, parentHit, length);
}

void HitBlock::addDerived(qint64 lineNumber, qsizetype parentHit, qsizetype length, const qsizetype* offsets)
{
    if (!fitsDerived(lineNumber, parentHit, length))
        throw OutOfBoundsException(
            QStringLiteral("HitBlock -- hit %1 of the parent does not fit the block").arg(parentHit));
    const auto index = quint32(mGroups.size());
    addRecordOf(Kind::Matched, lineNumber, parentHit, length, index);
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
    if (mExplicit || mParent || hits.mGroupCount != mGroupCount ||
        mGroups.size() + hits.mGroups.size() >= kIndexLimit)
        throw IllegalCastException(QStringLiteral("HitBlock -- the hits do not fit the block"));
    if (mTable.load(std::memory_order_relaxed))
        throw IllegalCastException(
            QStringLiteral("HitBlock -- a block whose records were made takes no hits"));
    if (mRecords.empty() && mGroups.empty()) {
        // Hits that fill most of their room (a pattern that matches most lines) are taken without a
        // copy; others get one allocation of the exact size each.
        const auto full = [](const auto& values) { return values.size() * 8 >= values.capacity() * 7; };
        if (full(hits.mRecords) && full(hits.mGroups)) {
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
    if (mParent || other.mParent)
        return false;
    if (mExplicit || other.mExplicit || other.mSource != mSource || other.mRematch != mRematch ||
        other.mGroupCount != mGroupCount || other.mRecords.empty())
        return other.mRecords.empty() && !other.mExplicit;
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
    const auto replacedBase = quint32(mReplaced.size());
    for (const Record& record : other.mRecords) {
        const Kind kind = record.kind();
        const quint32 index = record.index();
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
    return mParent ? makeDerivedRun(r) : makeRun(r, Bytes());
}

void HitBlock::makeRecords(const char* bytes, qint64 base, qint64 size) const
{
    if (mExplicit || mParent || isEmpty())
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
    auto other = mExplicit ? std::make_shared<HitBlock>()
                 : mParent
                     ? std::make_shared<HitBlock>(mParent, mFirstLine, mGroupCount)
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
    const RunTable* mine = table();
    auto* table = new RunTable(mine->runs.size());
    other->mTable.store(table, std::memory_order_release);
    for (size_t r = 0; r < mine->runs.size(); ++r) {
        // A settled run's records are made again by each block from what it kept.
        table->settled[r] = mine->settled[r];
        const Run* run = mine->runs[r].load(std::memory_order_acquire);
        if (!run && table->settled[r])
            continue;
        if (!run)
            run = runOf(qsizetype(r) * kRunHits);
        auto* same = new Run;
        same->kept = run->kept;
        same->lines = run->lines;
        table->runs[r].store(same, std::memory_order_release);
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
    if (mParent)
        return mParent->filePosition(qsizetype(mRecords[size_t(k)].offset));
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

bool HitBlock::inWindow(qint64 position, qint64 length) const
{
    const ReadWindow& window = tWindow;
    return window.source == mSource.get() && window.sourceId == (mSource ? mSource->id() : 0) &&
           position >= window.begin && position + length <= window.begin + window.size;
}

HitBlock::MappedReads::MappedReads()
{
    if (tMappedReads++ == 0)
        tWalk.emplace();
}

HitBlock::MappedReads::~MappedReads()
{
    // Reads after the walk copy again, as before it.
    if (--tMappedReads > 0)
        return;
    tWalk.reset();
    if (!tWindow.mapping)
        return;
    tWindow.mapping = nullptr;
    tWindow.source = nullptr;
    tWindow.size = 0;
}

void HitBlock::fillWindow(qint64 position, qint64 want) const
{
    ReadWindow& window = tWindow;
    window.mapping = nullptr;
    if (tMappedReads > 0 && mSource) {
        const MappedFile* mapping = mSource->mapped();
        const qint64 size =
            mapping ? std::min(mapping->readable(position), std::max(want, kMappedWindow)) : 0;
        if (size >= want && size > 0) {
            window.source = mSource.get();
            window.sourceId = mSource->id();
            window.begin = position;
            window.size = size;
            window.served = 0;
            window.data = mapping->data() + position;
            window.mapping = mapping;
            // Let go of soon after the walks end, so that the pages count as the process's memory only
            // while walks read them.
            mapping->releaseSoon(position, size);
            return;
        }
    }
    // Never made smaller: a vector that grows again clears what it grows by.
    if (window.bytes.size() < size_t(want) || window.bytes.empty())
        window.bytes.resize(size_t(std::max<qint64>(want, 1)));
    const qint64 got = mSource ? mSource->readInto(position, want, window.bytes.data()) : -1;
    window.source = mSource.get();
    window.sourceId = mSource ? mSource->id() : 0;
    window.begin = position;
    window.size = std::max<qint64>(got, 0);
    window.served = 0;
    window.data = window.bytes.data();
}

const char* HitBlock::windowBytes(qint64 position, qint64 length, qint64& available) const
{
    ReadWindow& window = tWindow;
    // A file cut short under the mapping reads as zeros there: it is read as it is now instead.
    if (!inWindow(position, length) || (window.mapping && window.mapping->changed())) {
        const Record& last = mRecords.back();
        const qint64 blockEnd = mBaseOffset + last.offset + last.length;
        const qint64 reach = std::clamp((window.served - 1) * kBytesPerLineServed, kSmallWindow, kWindow);
        fillWindow(position, std::max(length, std::min(reach, blockEnd - position)));
    }
    ++window.served;
    available = std::clamp<qint64>(window.begin + window.size - position, 0, length);
    return window.data + (position - window.begin);
}

bool HitBlock::matchOf(const Record& record, const char* data, qint64 available, bool ascii, QString text,
                       SearchMatch& match) const
{
    const Kind kind = record.kind();
    const quint32 index = record.index();
    const qint64 length = record.length;
    // A file cut short since the search gives the text it still has, and no groups that would
    // point past it.
    if (kind == Kind::Plain || kind == Kind::Replaced || available < length)
        return false;
    GroupPositions positions(mGroupCount);
    const quint32* groups = mGroups.data() + index;
    // ASCII text has as many characters as bytes.
    if (kind == Kind::Matched && ascii) {
        match = SearchMatch(std::move(text), positions.of(groups, length), mGroupCount);
        return true;
    }
    if (kind == Kind::Matched && QByteArrayView(data, qsizetype(length)).isValidUtf8()) {
        const auto units = [data](quint32 at) { return TextBuffers::utf16Length(data, qsizetype(at)); };
        match = SearchMatch(std::move(text), positions.of(groups, length, units), mGroupCount);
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

struct HitBlock::NewRun
{
    std::unique_ptr<Run> run;
    std::shared_ptr<SearchDescriptor[]> records;
    std::shared_ptr<RunLines> lines;
    qsizetype first;
    qsizetype count;
};

HitBlock::NewRun HitBlock::startRun(size_t r) const
{
    const qsizetype first = qsizetype(r) * kRunHits;
    const qsizetype count = std::min<qsizetype>(kRunHits, size() - first);
    auto run = std::make_unique<Run>();
    run->kept.resize(size_t(count));
    // The run's records, and its lines with their matches, in one block each; every record holds
    // its block, and a line's block is held by its record, never the other way round.
    // Both go on the disposal thread, as the block's own records do.
    std::shared_ptr<SearchDescriptor[]> records(new SearchDescriptor[size_t(count)],
                                                RunDeleter<SearchDescriptor[]>{});
    std::shared_ptr<RunLines> lines(new RunLines(count), RunDeleter<RunLines>{});
    run->lines = lines;
    return {std::move(run), std::move(records), std::move(lines), first, count};
}

HitBlock::Run* HitBlock::publishRun(size_t r, std::unique_ptr<Run> run) const
{
    RunTable* table = mTable.load(std::memory_order_acquire);
    if (const std::shared_ptr<const Settled>& settled = table->settled[r])
        for (qsizetype j = 0; j < run->lines->count; ++j)
            settled->restore(j, run->lines->lines[size_t(j)].line);
    Run* expected = nullptr;
    // Should another thread have made the same run meanwhile, the first one made stays.
    if (table->runs[r].compare_exchange_strong(expected, run.get(), std::memory_order_acq_rel,
                                               std::memory_order_acquire))
        return run.release();
    return expected;
}

HitBlock::Run* HitBlock::makeRun(size_t r, const Bytes& given) const
{
    auto [run, records, lines, first, count] = startRun(r);

    // The run's bytes in one read when they lie close together.
    qint64 begin = std::numeric_limits<qint64>::max();
    qint64 end = 0;
    qint64 units = 0;
    for (qsizetype j = 0; j < count; ++j) {
        const Record& record = mRecords[size_t(first + j)];
        if (record.kind() == Kind::Replaced)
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
        const Kind kind = record.kind();
        RunLine& made = lines->lines[size_t(j)];
        made.line.lineNumber = line;
        made.line.filePosition = position;
        SearchDescriptor& hit = records[size_t(j)];
        hit.lineDesc = std::shared_ptr<LineDescriptor>(lines, &made.line);
        run->kept[size_t(j)] = std::shared_ptr<SearchDescriptor>(records, &hit);
        if (kind == Kind::Replaced) {
            const quint32 index = record.index();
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
        } else if (TextBuffers::widenAscii(data, qsizetype(available), out + used)) {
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

    for (qsizetype j = 0; j < count; ++j)
        lines->lines[size_t(j)].keepMade();
    return publishRun(r, std::move(run));
}

HitBlock::Run* HitBlock::makeDerivedRun(size_t r) const
{
    auto [run, records, lines, first, count] = startRun(r);
    // The parent's texts, copied side by side into one buffer: each line's text and its match's
    // subject share it, as a file run's do.
    qsizetype units = 0;
    for (qsizetype j = 0; j < count; ++j)
        units += qsizetype(mRecords[size_t(first + j)].length) + 1;
    QString texts(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(texts.data());
    qsizetype used = 0;
    QString buffer;
    GroupPositions positions(mGroupCount);
    for (qsizetype j = 0; j < count; ++j) {
        const Record& record = mRecords[size_t(first + j)];
        RunLine& made = lines->lines[size_t(j)];
        made.line.lineNumber = mFirstLine + record.line;
        made.line.filePosition = mParent->filePosition(qsizetype(record.offset));
        SearchDescriptor& hit = records[size_t(j)];
        hit.lineDesc = std::shared_ptr<LineDescriptor>(lines, &made.line);
        run->kept[size_t(j)] = std::shared_ptr<SearchDescriptor>(records, &hit);
        const QString& from = mParent->text(qsizetype(record.offset), buffer);
        // The parent's text is the one the hit was found on; should it have changed since, the
        // groups still point into the text of the hit's length.
        const qsizetype size = std::min<qsizetype>(from.size(), record.length);
        std::copy_n(reinterpret_cast<const char16_t*>(from.constData()), size, out + used);
        out[used + size] = u'\0';
        made.line.lineText = TextBuffers::sharedPart(texts, used, size);
        used += size + 1;
        made.match =
            SearchMatch(made.line.lineText, positions.of(mGroups.data() + record.index(), size), mGroupCount);
        if (made.match.hasMatch())
            hit.rxMatch = std::shared_ptr<const SearchMatch>(lines, &made.match);
        made.keepMade();
    }
    return publishRun(r, std::move(run));
}

void HitBlock::Settled::restore(qsizetype j, LineDescriptor& line) const
{
    QString kept;
    if (text(j, kept, &line.lineText))
        line.lineText = std::move(kept);
    if (!hasSpans(j))
        return;
    const quint32 from = spanBegin(j);
    const quint32 to = spanEnds[size_t(j)];
    line.metaData.reserve(qsizetype(to - from));
    for (quint32 s = from; s < to; ++s) {
        const KeptSpan& span = spans[s];
        LineMetaData& made = line.metaData.emplaceBack(span.start, span.end);
        made.cmds = commands[span.commands];
    }
}

void HitBlock::settle(qsizetype first, qsizetype end, SpanFilter keep) const
{
    if (mExplicit || first >= end)
        return;
    RunTable* runs = mTable.load(std::memory_order_acquire);
    if (!runs)
        return;
    end = std::min(end, size());
    for (qsizetype k = std::max<qsizetype>(0, first); k < end;) {
        const size_t r = size_t(k / kRunHits);
        const qsizetype runEnd = std::min(end, qsizetype(r + 1) * kRunHits);
        const qsizetype runSize = std::min<qsizetype>(kRunHits, size() - qsizetype(r) * kRunHits);
        if (Run* run = runs->runs[r].load(std::memory_order_acquire)) {
            const qsizetype done = runEnd - k;
            if (run->finished.fetch_add(done, std::memory_order_acq_rel) + done == runSize)
                settleRun(r, keep);
        }
        k = runEnd;
    }
}

void HitBlock::settleRun(size_t r, SpanFilter keep) const
{
    RunTable& table = *mTable.load(std::memory_order_acquire);
    Run* run = table.runs[r].load(std::memory_order_acquire);
    RunLines& lines = *run->lines;
    const qsizetype count = lines.count;
    qint64 bytes = 0;
    qsizetype spans = 0;
    bool changed = false;
    for (qsizetype j = 0; j < count; ++j) {
        const SearchDescriptor* hit = run->kept[size_t(j)].get();
        const RunLine& made = lines.lines[size_t(j)];
        // A record given in place of the run's own, or one that holds more than a line and its
        // match, stays as it is, and with it the run.
        if (!hit || hit->lineDesc.get() != &made.line ||
            (hit->rxMatch && hit->rxMatch.get() != &made.match) || !hit->subDescs.isEmpty() ||
            made.line.lineDecorator() != 0 || made.line.lineStartPixel() != 0 ||
            made.line.lineEndPixel() != 0)
            return;
        if (!made.unchanged()) {
            changed = true;
            // At most: the whole text in UTF-8, or its changed part with the two lengths.
            bytes += 3 * made.line.lineText.size() + 8;
        }
        for (const LineMetaData& span : made.line.metaData)
            spans += keep && keep(span) ? 1 : 0;
    }
    if (bytes > qint64(kEndMask))
        return;
    std::shared_ptr<Settled> settled;
    if (changed || spans > 0) {
        // Written in this thread's rooms first: the run keeps just what it uses, in one block.
        thread_local std::vector<char> room;
        thread_local std::vector<quint32> entries;
        thread_local std::vector<quint32> spanEnds;
        thread_local std::vector<KeptSpan> keptSpans;
        room.resize(size_t(std::max<qint64>(bytes, 1)));
        entries.resize(size_t(count));
        spanEnds.resize(spans > 0 ? size_t(count) : 0);
        keptSpans.clear();
        std::vector<CmdList> commands;
        qint64 longest = 0;
        quint32 at = 0;
        for (qsizetype j = 0; j < count; ++j) {
            const RunLine& made = lines.lines[size_t(j)];
            Form form = Form::Source;
            if (!made.unchanged()) {
                QStringView text(made.line.lineText);
                char* to = room.data() + at;
                longest = std::max<qint64>(longest, text.size());
                // The start and end the line shares with the text it was made from.
                const QStringView source(made.made);
                const qsizetype most = std::min(text.size(), source.size());
                const qsizetype head = TextBuffers::sharedStart(text.utf16(), source.utf16(), most);
                const qsizetype tail = TextBuffers::sharedEnd(text.utf16() + text.size(),
                                                              source.utf16() + source.size(), most - head);
                if (made.kept && head + tail >= kSpliceAtLeast) {
                    const quint32 shared[2] = {quint32(head), quint32(tail)};
                    std::memcpy(to, shared, sizeof(shared));
                    to += sizeof(shared);
                    at += quint32(sizeof(shared));
                    text = text.mid(head, text.size() - head - tail);
                    form = QtPrivate::isLatin1(text) ? Form::SplicedLatin1 : Form::SplicedUtf16;
                } else {
                    form = formOf(text);
                }
                const qsizetype size = text.size();
                if (form == Form::Latin1 || form == Form::SplicedLatin1) {
                    TextBuffers::narrowLatin1(text.utf16(), size, to);
                    at += quint32(size);
                } else if (form == Form::Utf16 || form == Form::SplicedUtf16) {
                    std::memcpy(to, text.utf16(), size_t(size) * 2);
                    at += quint32(size * 2);
                } else {
                    const QByteArray utf8 = text.toUtf8();
                    std::memcpy(to, utf8.constData(), size_t(utf8.size()));
                    at += quint32(utf8.size());
                }
            }
            entries[size_t(j)] = at | (quint32(form) << kFormShift);
            if (spans == 0)
                continue;
            for (const LineMetaData& span : made.line.metaData) {
                if (!keep(span))
                    continue;
                // The spans of one action share its command: the run keeps each list once.
                constexpr quint32 kLookedAt = 32;
                quint32 index = 0;
                while (index < commands.size() && index < kLookedAt && !commands[index].sameAs(span.cmds))
                    ++index;
                if (index == kLookedAt)
                    index = quint32(commands.size());
                if (index == commands.size())
                    commands.push_back(span.cmds);
                keptSpans.push_back(KeptSpan{span.startIdx, span.endIdx, index});
            }
            spanEnds[size_t(j)] = quint32(keptSpans.size());
        }
        settled = std::make_shared<Settled>(count, keptSpans.size(), size_t(at));
        std::memcpy(settled->entries, entries.data(), size_t(count) * sizeof(quint32));
        if (settled->spanEnds) {
            std::memcpy(settled->spanEnds, spanEnds.data(), size_t(count) * sizeof(quint32));
            std::memcpy(static_cast<void*>(settled->spans), keptSpans.data(),
                        keptSpans.size() * sizeof(KeptSpan));
        }
        std::memcpy(settled->bytes, room.data(), at);
        settled->longest = longest;
        commands.shrink_to_fit();
        settled->commands = std::move(commands);
    }
    table.settled[r] = std::move(settled);
    table.runs[r].store(nullptr, std::memory_order_release);
    tFreeHere = true;
    delete run;
    tFreeHere = false;
}

const QString& HitBlock::fileText(qsizetype k, QString& buffer) const
{
    const Record& record = mRecords[size_t(k)];
    const Kind kind = record.kind();
    if (mParent)
        return mParent->text(qsizetype(record.offset), buffer);
    if (kind == Kind::Replaced) {
        const quint32 index = record.index();
        TextBuffers::assign(buffer, QStringView(mReplaced).mid(mGroups[index], mGroups[index + 1]));
        return buffer;
    }
    qint64 available = 0;
    const char* data = windowBytes(mBaseOffset + record.offset, record.length, available);
    return decode(data, qsizetype(available), buffer);
}

const QString& HitBlock::decode(const char* data, qsizetype length, QString& buffer)
{
    TextBuffers::setLength(buffer, length);
    if (length > 0 && !TextBuffers::widenAscii(data, length, reinterpret_cast<char16_t*>(buffer.data())))
        buffer = QString::fromUtf8(data, length);
    return buffer;
}

const QString& HitBlock::textOf(const std::shared_ptr<SearchDescriptor>& hit, QString& buffer)
{
    if (hit && hit->lineDesc)
        return hit->lineDesc->lineText;
    if (hit && hit->rxMatch)
        return hit->rxMatch->subject();
    TextBuffers::setLength(buffer, 0);
    return buffer;
}

const QString& HitBlock::text(qsizetype k, QString& buffer) const
{
    if (mExplicit)
        return textOf(mKept[size_t(k)], buffer);
    const size_t r = size_t(k / kRunHits);
    if (const RunTable* table = mTable.load(std::memory_order_acquire)) {
        if (const Run* run = table->runs[r].load(std::memory_order_acquire))
            return textOf(run->kept[size_t(k % kRunHits)], buffer);
        if (const Settled* settled = table->settled[r].get()) {
            const qsizetype j = k % kRunHits;
            if (settled->spliced(j)) {
                // The source's text is read first, into a buffer of this thread's own for each level
                // of parents (a parent's text may be spliced too).
                constexpr int kLevels = 8;
                thread_local QString sources[kLevels];
                thread_local int level = 0;
                QString deeper;
                QString& source = level < kLevels ? sources[level] : deeper;
                ++level;
                struct Leave
                {
                    int& level;
                    ~Leave() { --level; }
                } leave{level};
                settled->text(j, buffer, &fileText(k, source));
                return buffer;
            }
            if (settled->text(j, buffer, nullptr))
                return buffer;
        }
    }
    return fileText(k, buffer);
}

bool HitBlock::sourceBytes(qsizetype k, SourceBytes& bytes) const
{
    if (mExplicit)
        return false;
    const Record& record = mRecords[size_t(k)];
    if (const RunTable* table = mTable.load(std::memory_order_acquire)) {
        // A record's text may be another one; a settled run tells which lines kept their source's.
        const size_t r = size_t(k / kRunHits);
        if (table->runs[r].load(std::memory_order_acquire))
            return false;
        if (const Settled* settled = table->settled[r].get();
            settled && settled->form(k % kRunHits) != Form::Source)
            return false;
    }
    if (mParent)
        return mParent->sourceBytes(qsizetype(record.offset), bytes);
    if (record.kind() == Kind::Replaced || !mSource)
        return false;
    const qint64 position = mBaseOffset + record.offset;
    qint64 available = 0;
    bytes.data = windowBytes(position, record.length, available);
    bytes.length = qsizetype(available);
    bytes.readable = qsizetype(std::max<qint64>(available, tWindow.begin + tWindow.size - position));
    bytes.position = position;
    bytes.file = mSource.get();
    return true;
}

qsizetype HitBlock::readAhead(const qint64* hits, qsizetype count, qint64 first) const
{
    if (count <= 0 || mExplicit || mParent || !mSource)
        return std::max<qsizetype>(count, 0);
    // Mapped lines cost nothing to have ready.
    if (tMappedReads > 0 && mSource->mapped())
        return count;
    // Only the lines whose texts are made from the file's are read.
    const RunTable* table = mTable.load(std::memory_order_acquire);
    const auto fromFile = [&](qsizetype k) {
        if (mRecords[size_t(k)].kind() == Kind::Replaced)
            return false;
        if (!table)
            return true;
        const size_t r = size_t(k / kRunHits);
        if (table->runs[r].load(std::memory_order_acquire))
            return false;
        const Settled* settled = table->settled[r].get();
        return !settled || settled->form(k % kRunHits) == Form::Source || settled->spliced(k % kRunHits);
    };
    // The records of hits far apart lie apart too: each is asked for a few hits before it is read.
    constexpr qsizetype kAskAhead = 8;
    const auto askFor = [&](qsizetype n) {
        if (n >= count)
            return;
        const qsizetype k = hits[n] - first;
        prefetchLine(&mRecords[size_t(k)]);
        if (table)
            if (const Settled* settled = table->settled[size_t(k / kRunHits)].get())
                prefetchLine(settled->entries + k % kRunHits);
    };
    qsizetype taken = 0;
    while (taken < count && !fromFile(hits[taken] - first))
        askFor(kAskAhead + taken++);
    if (taken == count)
        return count;
    const Record& head = mRecords[size_t(hits[taken] - first)];
    const qint64 from = mBaseOffset + head.offset;
    qint64 to = from + head.length;
    for (++taken; taken < count; ++taken) {
        askFor(taken + kAskAhead);
        if (!fromFile(hits[taken] - first))
            continue;
        const Record& record = mRecords[size_t(hits[taken] - first)];
        const qint64 at = mBaseOffset + record.offset;
        const qint64 end = std::max(to, at + record.length);
        if (at - to > kReadAheadGap || end - from > kWindow)
            break;
        to = end;
    }
    if (!inWindow(from, to - from))
        fillWindow(from, to - from);
    return taken;
}

qint64 HitBlock::longestText(qsizetype first, qsizetype end, qint64 atLeast) const
{
    qint64 longest = atLeast;
    QString buffer;
    end = std::min(end, size());
    if (mExplicit) {
        for (qsizetype k = first; k < end; ++k)
            longest = std::max<qint64>(longest, text(k, buffer).size());
        return longest;
    }
    const RunTable* table = mTable.load(std::memory_order_acquire);
    for (qsizetype k = first; k < end;) {
        const size_t r = size_t(k / kRunHits);
        const qsizetype runFirst = qsizetype(r) * kRunHits;
        const qsizetype runEnd = std::min(end, runFirst + kRunHits);
        const Run* run = table ? table->runs[r].load(std::memory_order_acquire) : nullptr;
        if (run) {
            for (; k < runEnd; ++k) {
                const auto& hit = run->kept[size_t(k - runFirst)];
                longest =
                    std::max<qint64>(longest, hit && hit->lineDesc ? hit->lineDesc->lineText.size() : 0);
            }
            continue;
        }
        const Settled* settled = table ? table->settled[r].get() : nullptr;
        if (settled)
            longest = std::max(longest, settled->longest);
        for (; k < runEnd; ++k) {
            if (settled && settled->form(k - runFirst) != Form::Source)
                continue;
            // A line's characters are never more than its bytes (a hit on a parent's line holds
            // their number): only a line that could be longer than the longest so far is read.
            const Record& record = mRecords[size_t(k)];
            if (qint64(record.length) <= longest)
                continue;
            if (mParent) {
                longest = qint64(record.length);
                continue;
            }
            if (record.kind() == Kind::Replaced) {
                longest = std::max<qint64>(longest, fileText(k, buffer).size());
                continue;
            }
            qint64 available = 0;
            const char* data = windowBytes(mBaseOffset + record.offset, record.length, available);
            const qsizetype units = TextBuffers::isAscii(data, qsizetype(available))
                                        ? qsizetype(available)
                                        : QString::fromUtf8(data, qsizetype(available)).size();
            longest = std::max<qint64>(longest, units);
        }
    }
    return longest;
}

void HitBlock::prefetchAfter(qsizetype k) const
{
    if (mExplicit)
        prefetchRecordsAfter(mKept.data(), k, qsizetype(mKept.size()));
}

void HitBlock::prefetchRecordsAfter(const std::shared_ptr<SearchDescriptor>* records, qsizetype k,
                                    qsizetype count)
{
    // Three hops, each asked for a few hits before the next one needs it.
    constexpr qsizetype kRecordAhead = 12;
    constexpr qsizetype kLineAhead = 8;
    constexpr qsizetype kTextAhead = 4;
    if (k + kRecordAhead < count)
        prefetchLine(records[k + kRecordAhead].get());
    if (k + kLineAhead < count)
        if (const SearchDescriptor* hit = records[k + kLineAhead].get())
            prefetchLine(hit->lineDesc.get());
    if (k + kTextAhead < count)
        if (const SearchDescriptor* hit = records[k + kTextAhead].get(); hit && hit->lineDesc)
            TextBuffers::prefetchHead(hit->lineDesc->lineText);
}

void HitBlock::prefetchRecordHop(const std::shared_ptr<SearchDescriptor>& slot, int hop)
{
    if (hop == 0) {
        prefetchLine(&slot);
        return;
    }
    const SearchDescriptor* hit = slot.get();
    if (hop == 1 || !hit) {
        prefetchLine(hit);
        return;
    }
    if (hop == 2 || !hit->lineDesc) {
        prefetchLine(hit->lineDesc.get());
        return;
    }
    TextBuffers::prefetchHead(hit->lineDesc->lineText);
}

void HitBlock::prefetchHop(qsizetype k, int hop) const
{
    if (k < 0 || k >= size())
        return;
    if (!mExplicit) {
        // A mapped line is read where the page cache holds it, far from the processor's caches.
        const RunTable* table = hop < 2 ? mTable.load(std::memory_order_acquire) : nullptr;
        const Settled* settled = table ? table->settled[size_t(k / kRunHits)].get() : nullptr;
        if (hop == 0) {
            prefetchLine(&mRecords[size_t(k)]);
            prefetchLine(settled);
        } else if (hop == 1) {
            if (settled)
                prefetchLine(settled->entries + k % kRunHits);
        } else if (hop == 2 && tMappedReads > 0 && !mParent && mSource) {
            const MappedFile* mapping = mSource->mapped();
            const qint64 position = mBaseOffset + mRecords[size_t(k)].offset;
            if (mapping && position < mapping->size()) {
                prefetchLine(mapping->data() + position);
                prefetchLine(mapping->data() + std::min(mapping->size() - 1, position + 64));
            }
        }
        return;
    }
    prefetchRecordHop(mKept[size_t(k)], hop);
}

qsizetype HitBlock::runsWithRecords() const
{
    if (mExplicit)
        return 0;
    const RunTable* table = mTable.load(std::memory_order_acquire);
    if (!table)
        return 0;
    qsizetype made = 0;
    for (const auto& run : table->runs)
        made += run.load(std::memory_order_acquire) ? 1 : 0;
    return made;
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
    const Kind kind = record.kind();
    const quint32 index = record.index();
    std::shared_ptr<SearchDescriptor> hit;
    if (mParent) {
        QString buffer;
        const QString& from = mParent->text(qsizetype(record.offset), buffer);
        QString text = from.left(qsizetype(record.length));
        GroupPositions positions(mGroupCount);
        hit = SearchDescriptor::makeHit(line, filePosition(k), text,
                                        positions.of(mGroups.data() + index, text.size()), mGroupCount);
    } else if (kind == Kind::Replaced) {
        hit = SearchDescriptor::makeHit(line, mBaseOffset + record.offset,
                                        mReplaced.mid(mGroups[index], mGroups[index + 1]));
    } else {
        const qint64 position = mBaseOffset + record.offset;
        qint64 available = 0;
        const char* data = windowBytes(position, record.length, available);
        QString text = QString::fromUtf8(data, qsizetype(available));
        SearchMatch match;
        const bool matched =
            matchOf(record, data, available, TextBuffers::isAscii(data, qsizetype(available)), text, match);
        hit = SearchDescriptor::makeHit(line, position, std::move(text));
        if (matched)
            hit->rxMatch = std::make_shared<const SearchMatch>(std::move(match));
    }
    // What a settled run kept of the hit goes on the new record.
    const RunTable* table = mTable.load(std::memory_order_acquire);
    const Settled* settled = table ? table->settled[size_t(k / kRunHits)].get() : nullptr;
    if (settled)
        settled->restore(k % kRunHits, *hit->lineDesc);
    return hit;
}

qint64 HitBlock::bytes() const
{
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
