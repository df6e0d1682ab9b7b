#include "logfile/HitBlock.h"

#include "logfile/HitBlockRuns.h"
#include "logfile/LineIndex.h"
#include "platform/Pcre2Bytes.h"
#include "platform/SlabRooms.h"
#include "platform/TextBuffers.h"
#include "platform/TextBuffersPrivate.h"

#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

// The records of a block's hits, made a run at a time from the file's bytes (or the parent's texts)
// on first use, and a record made alone for a look that keeps nothing.

namespace {

// A matcher of the pattern last used for groups on this thread.
template <typename Regex, typename Matcher> struct RematchCache
{
    const Regex* regex = nullptr;
    std::shared_ptr<const Regex> owner;
    std::unique_ptr<Matcher> matcher;

    Matcher& matcherFor(const std::shared_ptr<const Regex>& pattern)
    {
        if (regex != pattern.get()) {
            matcher = std::make_unique<Matcher>(pattern);
            owner = pattern;
            regex = pattern.get();
        }
        return *matcher;
    }
};

thread_local RematchCache<Pcre2Bytes, Pcre2BytesMatcher> tRematchBytes;

// Whether the bytes are UTF-8 whose text has a character for each of their characters: valid, and
// without the byte order mark QString::fromUtf8 drops where it begins them.
bool decodesOneForOne(const char* data, qsizetype length)
{
    return QByteArrayView(data, length).isValidUtf8() && !TextBuffers::startsWithByteOrderMark(data, length);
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

// The blocks of the last read on this thread found as the file was indexed: [from, to) of source,
// as built (id).
struct CheckedBlocks
{
    const LineIndex* source = nullptr;
    quint64 id = 0;
    quint64 read = 0;
    qint64 from = 0;
    qint64 to = 0;
};

thread_local CheckedBlocks tChecked;
thread_local std::vector<char> tBlockBytes;

} // namespace

const QString& HitBlock::changedMessage()
{
    return LineIndex::kWrittenOverReadMessage;
}

const QString& HitBlock::shorterMessage()
{
    return LineIndex::kShorterMessage;
}

HitBlock::LineState HitBlock::stateOf(const Record& record, const char* data, qint64 available,
                                      const Bytes& read) const
{
    if (!mSource)
        return available < qint64(record.length) ? LineState::Shorter : LineState::Same;
    const LineState state = checkState(record, data, available, read);
    if (state != LineState::Same)
        mSource->noteChange(state == LineState::Shorter ? LineIndex::Change::Shorter
                                                        : LineIndex::Change::WrittenOver);
    return state;
}

HitBlock::LineState HitBlock::checkState(const Record& record, const char* data, qint64 available,
                                         const Bytes& read) const
{
    // Appended lines change no line's bytes; a line written over, edited in place or cut short does.
    if (available < qint64(record.length))
        return LineState::Shorter;
    const qint64 position = mBaseOffset + record.offset;
    qint64 from = 0;
    qint64 to = 0;
    if (!mSource->checkedStretch(position, position + qint64(record.length), from, to))
        return LineState::Changed;
    if (read.checks && read.data && from >= read.base && to <= read.base + read.size) {
        // Each block of bytes the caller keeps the checks of is summed once.
        using BlockCheck = LineIndex::BlockCheck;
        for (qint64 at = from; at < to; at += LineIndex::kCheckBlock) {
            BlockCheck& check = read.checks[(at - read.base) / LineIndex::kCheckBlock];
            if (check == BlockCheck::NotSummed) {
                const qint64 blockEnd = std::min(at + LineIndex::kCheckBlock, to);
                check = mSource->holdsIndexedBytes(at, blockEnd, read.data + (at - read.base))
                            ? BlockCheck::AsIndexed
                            : BlockCheck::Changed;
            }
            if (check == BlockCheck::Changed)
                return LineState::Changed;
        }
        return LineState::Same;
    }
    CheckedBlocks& checked = tChecked;
    const bool sameRead = read.read != 0 && checked.read == read.read && checked.source == mSource.get() &&
                          checked.id == mSource->id();
    if (sameRead && from >= checked.from && to <= checked.to)
        return LineState::Same;
    if (!read.data || from < read.base || to > read.base + read.size) {
        // The line's blocks are not all in the read that holds it: they are read on their own, and
        // the line's bytes must be the ones they hold.
        tBlockBytes.resize(size_t(to - from));
        const qint64 got = mSource->readInto(from, to - from, tBlockBytes.data());
        const bool whole = got >= to - from;
        const bool same =
            whole && mSource->holdsIndexedBytes(from, to, tBlockBytes.data()) &&
            std::memcmp(tBlockBytes.data() + (position - from), data, size_t(record.length)) == 0;
        const LineState state = !whole ? LineState::Shorter : same ? LineState::Same : LineState::Changed;
        // A long line's blocks are not kept for the thread's next line.
        if (tBlockBytes.capacity() > size_t(kRunReadLimit))
            std::vector<char>().swap(tBlockBytes);
        return state;
    }
    if (!mSource->holdsIndexedBytes(from, to, read.data + (from - read.base)))
        return LineState::Changed;
    // Lines are mostly read in file order: the blocks found so far in this read grow by the next.
    if (sameRead && from <= checked.to && to >= checked.from) {
        checked.from = std::min(checked.from, from);
        checked.to = std::max(checked.to, to);
    } else {
        checked = CheckedBlocks{mSource.get(), mSource->id(), read.read, from, to};
    }
    return LineState::Same;
}

const QString& HitBlock::messageOf(LineState state)
{
    return state == LineState::Shorter ? shorterMessage() : changedMessage();
}

bool HitBlock::isMessage(const QString& text)
{
    // Such a text is the message itself, shared, never a copy of its characters: a line of the file
    // that says the same is a line.
    const auto is = [&text](const QString& message) {
        return text.constData() == message.constData() && text.size() == message.size();
    };
    return is(changedMessage()) || is(shorterMessage());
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

void HitBlock::makeRecords(const char* bytes, qint64 base, qint64 size,
                           LineIndex::BlockCheck* blockChecks) const
{
    if (mExplicit || mParent || isEmpty())
        return;
    RunTable* runs = table();
    const Bytes given{bytes, base, size, 0, blockChecks};
    for (size_t r = 0; r < runs->runs.size(); ++r)
        if (!runs->runs[r].load(std::memory_order_acquire))
            makeRun(r, given);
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
    bool stale = false;
    if (mParent) {
        QString buffer;
        const QString& from = mParent->text(qsizetype(record.offset), buffer);
        if (isMessage(from)) {
            stale = true;
            hit = SearchDescriptor::makeHit(line, filePosition(k), from);
        } else {
            QString text = from.left(qsizetype(record.length));
            GroupPositions positions(mGroupCount);
            hit = SearchDescriptor::makeHit(line, filePosition(k), text,
                                            positions.of(mGroups.data() + index, text.size()), mGroupCount);
        }
    } else if (kind == Kind::Replaced) {
        hit = SearchDescriptor::makeHit(line, mBaseOffset + record.offset,
                                        mReplaced.mid(mGroups[index], mGroups[index + 1]));
    } else {
        const qint64 position = mBaseOffset + record.offset;
        qint64 available = 0;
        const char* data = windowBytes(position, record.length, available);
        const LineState state = stateOf(record, data, available, windowRead());
        if (state != LineState::Same) {
            stale = true;
            hit = SearchDescriptor::makeHit(line, position, messageOf(state));
        } else {
            QString text = QString::fromUtf8(data, qsizetype(available));
            SearchMatch match;
            const bool matched = matchOf(record, data, available,
                                         TextBuffers::isAscii(data, qsizetype(available)), text, match);
            hit = SearchDescriptor::makeHit(line, position, std::move(text));
            if (matched)
                hit->rxMatch = std::make_shared<const SearchMatch>(std::move(match));
        }
    }
    // What a settled run kept of the hit goes on the new record.
    const RunTable* table = mTable.load(std::memory_order_acquire);
    const Settled* settled = table ? table->settled[size_t(k / kRunHits)].get() : nullptr;
    if (settled)
        settled->restore(k % kRunHits, *hit->lineDesc, stale);
    return hit;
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
                                                HitBlockParts::RunDeleter<SearchDescriptor[]>{});
    std::shared_ptr<RunLines> lines(new RunLines(count), HitBlockParts::RunDeleter<RunLines>{});
    run->lines = lines;
    return {std::move(run), std::move(records), std::move(lines), first, count};
}

HitBlock::Run* HitBlock::publishRun(size_t r, std::unique_ptr<Run> run) const
{
    RunTable* table = mTable.load(std::memory_order_acquire);
    if (const std::shared_ptr<const Settled>& settled = table->settled[r])
        for (qsizetype j = 0; j < run->lines->count; ++j) {
            RunLine& made = run->lines->lines[size_t(j)];
            settled->restore(j, made.line, made.stale);
        }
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
    // Every line is checked against the index's checksums of its blocks, those of bytes at hand (a
    // chunk of the scan, which may hold other bytes than the ones indexed) as those read again,
    // each read taking whole blocks where it can.
    Bytes read;
    if (units > 0 && given.data && begin >= given.base && end <= given.base + given.size) {
        bytes = given.data;
        begin = given.base;
        got = given.size;
        read = given;
    } else if (units > 0 && mSource) {
        qint64 from = 0;
        qint64 to = 0;
        if (mSource->checkedStretch(begin, end, from, to) && to - from <= kRunReadLimit) {
            char* into = tRunBytes.reserve(to - from);
            got = std::max<qint64>(mSource->readInto(from, to - from, into), 0);
            begin = from;
            bytes = into;
            read = Bytes{into, from, got, ++HitBlockParts::tReads};
        }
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
        if (const LineState state = stateOf(record, data, available, bytes ? read : windowRead());
            state != LineState::Same) {
            made.line.lineText = messageOf(state);
            made.stale = true;
            continue;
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
        if (isMessage(from)) {
            made.line.lineText = from;
            made.stale = true;
            made.keepMade();
            continue;
        }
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

bool HitBlock::matchOf(const Record& record, const char* data, qint64 available, bool ascii, QString text,
                       SearchMatch& match) const
{
    const Kind kind = record.kind();
    const qint64 length = record.length;
    // A file cut short since the search gives the text it still has, and no groups that would
    // point past it.
    if (kind == Kind::Plain || kind == Kind::Replaced || available < length)
        return false;
    const bool oneForOne = ascii || decodesOneForOne(data, qsizetype(length));
    if (kind == Kind::Matched) {
        GroupPositions positions(mGroupCount);
        match = SearchMatch(std::move(text),
                            positions.ofLine(mGroups.data() + record.index(), kUnset, data, qsizetype(length),
                                             ascii, oneForOne),
                            mGroupCount);
        return true;
    }
    try {
        // The bytes are matched as the scan matched them, their groups taken as the scan's: on the
        // decoded text U+FFFD would match what the bytes do not, \C would take a UTF-16 unit, and
        // PCRE2's 16-bit code reads some lines otherwise.
        if (!mRematchBytes)
            return false;
        Pcre2BytesMatcher& matcher = tRematchBytes.matcherFor(mRematchBytes);
        if (!matcher.match(data, size_t(length)))
            return false;
        const int groupCount = mRematchBytes->captureCount() + 1;
        GroupPositions positions(groupCount);
        match = SearchMatch(
            std::move(text),
            positions.ofLine(matcher.ovector(), PCRE2_UNSET, data, qsizetype(length), ascii, oneForOne),
            groupCount);
        return true;
    } catch (const RegexException&) {
        // A line the scan found is a hit, with or without its groups.
    }
    return false;
}
