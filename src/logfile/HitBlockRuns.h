#pragma once

// The parts of HitBlock its sources share, and only they include: a run's records and lines, what a
// settled run keeps, the table of both, and a hit's groups as a match's positions. HitBlock.cpp
// holds the hits' compact storage, HitBlockRecords.cpp makes records and runs, HitBlockSettle.cpp
// settles finished runs, and HitBlockWindow.cpp reads hits' texts and bytes through the per-thread
// window over the file.

#include "logfile/HitBlock.h"
#include "logfile/LineDescriptor.h"
#include "platform/Disposal.h"
#include "platform/SlabRooms.h"
#include "platform/TextBuffers.h"
#include "platform/TextBuffersPrivate.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace HitBlockParts {

// Set while a run settles on this thread: its records go at once, on the thread that made and
// mapped them, instead of piling up for the disposal thread while the walk makes more.
inline constinit thread_local bool tFreeHere = false;

// The reads of the file on this thread so far: each read's bytes are told from the next one's.
inline constinit thread_local quint64 tReads = 0;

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

} // namespace HitBlockParts

// A hit's line and match, side by side in the run's one block of lines, and where the line's text
// stands in the run's buffer of texts (-1: a text of its own), to tell a changed line when the run
// settles.
struct HitBlock::RunLine
{
    LineDescriptor line;
    SearchMatch match;
    // The text as made (sharing its buffer): a changed line keeps only what differs from it.
    QString made;
    bool kept = false;
    // The file no longer holds the line as the search read it: its text is the message of that.
    bool stale = false;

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
enum class HitBlock::Form : quint32 {
    Source = 0,
    Latin1 = 1,
    Utf8 = 2,
    Utf16 = 3,
    SplicedLatin1 = 4,
    SplicedUtf16 = 5
};

// A span a settled run keeps: its positions and its commands, one of the run's command lists.
struct HitBlock::KeptSpan
{
    qint32 start;
    qint32 end;
    quint32 commands;
};

// The lines of a run, and the room for their spans that a recording asks for, in one block for the
// whole run. The lines go first: their span lists never free the room they were lent.
struct HitBlock::RunLines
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
    // A hit's entry: the form of its kept text in the top bits, the text's end below.
    static constexpr quint32 kFormShift = 29;
    static constexpr quint32 kEndMask = (1u << kFormShift) - 1;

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
    // Gives hit j's line, made again from its source, the text and spans kept of it; stale: the
    // source no longer holds the line, so a text made of it and its spans are not given.
    void restore(qsizetype j, LineDescriptor& line, bool stale = false) const;
    // The smallest of the whole forms that holds text exactly.
    static Form formOf(QStringView text);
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

    // groups: the hit's offsets in mGroups, each set one at most limit taken as it is.
    const qsizetype* of(const quint32* groups, qsizetype limit)
    {
        return of(groups, kUnset, limit, [](quint32 at) { return qsizetype(at); });
    }
    // groups as byte offsets into data, of length bytes, that may not be valid UTF-8 (unset: the
    // value of an unset group), turned into positions of the text QString::fromUtf8 makes of them.
    template <typename Offset>
    const qsizetype* ofBytes(const Offset* groups, Offset unset, const char* data, qsizetype length)
    {
        for (int i = 0; i < mCount; ++i)
            mPositions[i] = groups[i] == unset || qsizetype(groups[i]) > length ? -1 : qsizetype(groups[i]);
        TextBuffers::utf16Positions(data, length, mPositions, mPositions, mCount);
        return mPositions;
    }
    // The same for a match of a line's bytes, the cheapest way they allow: ascii, they are all
    // ASCII, as many characters as bytes; oneForOne, valid UTF-8 that decodes a unit a character
    // (two past U+FFFF); else walked as the decoder reads them.
    template <typename Offset>
    const qsizetype* ofLine(const Offset* groups, Offset unset, const char* data, qsizetype length,
                            bool ascii, bool oneForOne)
    {
        if (ascii)
            return of(groups, unset, length, [](Offset at) { return qsizetype(at); });
        if (oneForOne)
            return of(groups, unset, length,
                      [data](Offset at) { return TextBuffers::utf16Length(data, qsizetype(at)); });
        return ofBytes(groups, unset, data, length);
    }

private:
    // position turns each set offset, at most limit, into the text's.
    template <typename Offset, typename Position>
    const qsizetype* of(const Offset* groups, Offset unset, qsizetype limit, Position position)
    {
        for (int i = 0; i < mCount; ++i) {
            const Offset at = groups[i];
            mPositions[i] = at == unset || qsizetype(at) > limit ? -1 : position(at);
        }
        return mPositions;
    }

    static constexpr int kInlineGroups = 8;
    const int mCount;
    qsizetype mInline[2 * kInlineGroups];
    std::vector<qsizetype> mSpilled;
    qsizetype* mPositions = mInline;
};
