#pragma once

#include "logfile/LineIndex.h"
#include "logfile/SearchDescriptor.h"
#include "platform/Prefault.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class Pcre2Bytes;

// The hits of one chunk of a file search, in one block: per hit its line number, byte offset and
// length and its match's group offsets, all small numbers relative to the block. A hit's text is
// read from the file and decoded when the hit is first asked for; that record is then kept, so
// whatever a mapping records on the line stays, until the hit's run of hits is settled (see settle):
// then the run keeps only what its mapping changed, compactly, and a record asked for afterwards is
// made again from the file and that. A line read back is checked against the file's bytes as they
// were indexed (LineIndex::holdsIndexedBytes): one from a file changed since (written over, edited
// in place, cut short) shows what happened to it instead of another text. Records are made a run of
// hits at a time, with one read for the run's bytes, the run's records, lines and texts each in one
// allocation, and no lock to read them once made. A block of hits of another search's results (a
// child search's) reads their texts from those results instead of the file. A block of records made
// elsewhere (a test, a caller's own list) holds them as they are.
class HitBlock
{
public:
    // Which spans a settled run keeps (the viewer's colours).
    using SpanFilter = bool (*)(const LineMetaData&);

    // How a hit's match is had when its record is made.
    enum class Kind : quint32 {
        Matched = 0,  // the group offsets of the scan's own match, in bytes of the line
        Plain = 1,    // no match data (a line taken after a hit)
        Replaced = 2, // a replacement's text, kept in the block; no match data
        Rematch = 3,  // the block's pattern is matched again for the groups
    };

    // What a hit of a line whose bytes are no longer the ones the search matched reads as, and one
    // whose line the file no longer holds whole.
    static const QString& changedMessage();
    static const QString& shorterMessage();
    // Whether a text is such a message, as a hit's text and record give it: the message itself,
    // shared, never a copy of its characters (a line of the file that says the same is a line). A
    // line that reads so takes no mapping's edit and no span.
    static bool isMessage(const QString& text);
    // Bytes of files read on any thread before this call are not served again: every read after
    // it reads the file as it is then. A reader of many hits calls it as it begins, so that a file
    // written over since the last reader is never shown as it was.
    static void forgetReads();

    // A block of file hits between firstLine and firstLine + 2^32 - 1, whose bytes begin at or
    // after baseOffset. groupCount is the number of groups of every Matched hit (whole match
    // included); rematchBytes is the pattern of Rematch hits as the scan compiled it, matched on
    // the line's bytes.
    HitBlock(std::shared_ptr<const LineIndex> source, qint64 firstLine, qint64 baseOffset, int groupCount,
             std::shared_ptr<const Pcre2Bytes> rematchBytes = nullptr);
    // A block of hits on the lines of parent, another search's results: per hit the parent's hit
    // it was found on, and groupCount groups as character offsets into that hit's text. The blocks
    // of one search share one copy of the list (which shares its blocks).
    HitBlock(std::shared_ptr<const HitList> parent, qint64 firstLine, int groupCount);
    // A block that holds records made elsewhere.
    HitBlock();
    ~HitBlock();
    HitBlock(const HitBlock&) = delete;
    HitBlock& operator=(const HitBlock&) = delete;

    // The values a Matched hit of a file keeps after its record: groupCount pairs of group offsets.
    static constexpr qsizetype matchedValues(int groupCount) { return 2 * qsizetype(groupCount); }
    // Whether a hit of this line and offset can join the block (its numbers fit the record).
    bool fits(qint64 lineNumber, qint64 offset, qint64 length) const;
    // offsets: groupCount pairs of byte offsets into the line, PCRE2's unset value for an unset group.
    void addMatched(qint64 lineNumber, qint64 offset, qint64 length, const size_t* offsets);
    void addPlain(qint64 lineNumber, qint64 offset, qint64 length);
    void addRematch(qint64 lineNumber, qint64 offset, qint64 length);
    void addReplaced(qint64 lineNumber, qint64 offset, qint64 length, const QString& text);
    void addRecord(std::shared_ptr<SearchDescriptor> hit);
    // A hit of a block on a parent's hits: its line number, the parent's hit, the length of its
    // text in characters and groupCount pairs of character offsets (-1 for an unset group).
    bool fitsDerived(qint64 lineNumber, qsizetype parentHit, qsizetype length) const;
    void addDerived(qint64 lineNumber, qsizetype parentHit, qsizetype length, const qsizetype* offsets);
    // Whether every hit of other can join this block, and adds them (a few hits of many chunks
    // then share one block).
    bool canTake(const HitBlock& other) const;
    void take(const HitBlock& other);
    // Matched hits a scan gathers as it finds them, then adds at once (addMatchedHits).
    class MatchedHits;
    // Adds the hits gathered, in their order; their group count must be the block's. The block may
    // take their memory: hits is left empty, its room given up or kept.
    void addMatchedHits(MatchedHits& hits);
    // mappedAtOnce: the room is mapped in one call, not a page fault at a time (see MatchedHits).
    void reserve(qsizetype records, qsizetype groupValues, bool mappedAtOnce = false)
    {
        reserveRoom(mRecords, size_t(records), mappedAtOnce);
        reserveRoom(mGroups, size_t(groupValues), mappedAtOnce);
    }
    // Drops the room the adds left; call once the block is complete.
    void squeeze();

    qsizetype size() const { return mExplicit ? qsizetype(mKept.size()) : qsizetype(mRecords.size()); }
    bool isEmpty() const { return size() == 0; }
    qint64 lineNumber(qsizetype k) const;
    qint64 filePosition(qsizetype k) const;
    // The hit's record, made on first use and kept. Safe on several threads at once.
    std::shared_ptr<SearchDescriptor> hit(qsizetype k) const;
    // The same record without a reference of its own, for walks over many hits: valid while the
    // block lives and the record is not replaced.
    SearchDescriptor* record(qsizetype k) const;
    // The kept records of the run of hits that holds hit k (made first when needed), for a walk over
    // many hits: records[i] is hit first + i's, for hits first..end-1. Valid while the block lives
    // and takes no hit.
    struct RunRecords
    {
        const std::shared_ptr<SearchDescriptor>* records;
        qsizetype first;
        qsizetype end;
    };
    RunRecords runRecords(qsizetype k) const;
    // Makes every hit's record now, from bytes (the file's bytes [base, base + size), a chunk of the
    // scan still in memory) where they hold the hit's line, else from the file; either way checked
    // against the index's checksums. base starts a block of them (LineIndex::kCheckBlock), and
    // blockChecks, one per block of the bytes and NotSummed at first, keeps what was found of each,
    // so that the records of several blocks made from the same bytes sum each block once.
    void makeRecords(const char* bytes, qint64 base, qint64 size, LineIndex::BlockCheck* blockChecks) const;
    // Whether the records of the block's file hits have been made.
    bool recordsMade() const;
    // Makes room for perLine more spans on the lines of hits first..end-1, for a recording about to
    // record on them: the lines of a run share one block for it. A line given another record than
    // the file's, or one that holds spans already, gets room of its own.
    void reserveSpans(qsizetype first, qsizetype end, qsizetype perLine) const;
    // The place of the hit's kept record (made first when needed), for a list that owns the block
    // alone and gives the hit another record (while no other thread reads the block).
    std::shared_ptr<SearchDescriptor>& slot(qsizetype k);
    // A block of the same hits and records, for a list that must change them on its own.
    std::shared_ptr<HitBlock> copy() const;
    void removeLast();
    // A new record of the hit, not kept (for a look that changes nothing).
    std::shared_ptr<SearchDescriptor> makeRecord(qsizetype k) const;
    // The kept record when there is one, else a new one that is not kept: a read of many hits that
    // leaves no records behind.
    std::shared_ptr<SearchDescriptor> look(qsizetype k) const;
    // The memory the block takes, kept records not included (what settled runs keep is).
    qint64 bytes() const;

    // Counts hits first..end-1 as finished: recorded and mapped, nothing more to come on them. A run
    // whose every hit is finished gives up its records: a line whose text a mapping or recording
    // changed keeps the part that differs from its source's text (or the whole text when little is
    // shared), with the run's other changed lines in one block, in Latin-1 or UTF-8 where they fit,
    // and its spans that keep accepts, a few bytes each; a line left as its source has it keeps
    // nothing. A record asked for afterwards is made again from the file and what was
    // kept. Not while another thread reads the run's records; a run whose records another list gave
    // in place of the block's own stays as it is.
    void settle(qsizetype first, qsizetype end, SpanFilter keep) const;
    // Hit k's text as the results show it, without making or keeping a record: the kept record's
    // text, else what its settled run kept, else the file's line decoded into buffer (which is then
    // returned). A hit without a line reads as its record's message.
    const QString& text(qsizetype k, QString& buffer) const;
    // Hit k's text as the file's bytes, when text() is those bytes decoded (a line no mapping
    // changed, of the file or of the parent's hit), read through this thread's window over the file
    // with what follows the line there, and valid until the next read of it on this thread; false
    // when text() is another text (a line the file no longer holds as it was reads as a message).
    bool sourceBytes(qsizetype k, SourceBytes& bytes) const;
    // The text of such bytes, in buffer.
    static const QString& decode(const char* data, qsizetype length, QString& buffer);
    // Reads the file's bytes of the first of hits[0..count-1] (rising numbers of this block's hits
    // plus first) and of as many after it as lie close to it, in one read through this thread's
    // window, so that text() and sourceBytes() of them read no more; returns how many of the hits it
    // took in (all of them when their texts are read elsewhere than from the file).
    qsizetype readAhead(const qint64* hits, qsizetype count, qint64 first) const;
    // While one lives on a thread, the texts and bytes that thread reads from files are read where
    // the files are mapped (LineIndex::mapped), a stretch at a time, instead of being copied out:
    // for walks over many lines of the results (a search of them, their signatures), which would
    // otherwise copy most of the file each time. The pages read stop counting as the process's
    // memory a few seconds after the last such walk ends (MappedFile::releaseSoon).
    class MappedReads
    {
    public:
        MappedReads();
        ~MappedReads();
        MappedReads(const MappedReads&) = delete;
        MappedReads& operator=(const MappedReads&) = delete;
    };

    // Asks the memory for what text() reads of the records a few hits after k, in a block of records
    // made elsewhere: each lies a hop or two away in the heap.
    void prefetchAfter(qsizetype k) const;
    // The records of a block of records made elsewhere, one per hit, for a walk that reads their
    // texts itself (textOf); none for other blocks.
    const std::shared_ptr<SearchDescriptor>* records() const { return mExplicit ? mKept.data() : nullptr; }
    // The text a record shows (text() of its hit): its line's, else its match's subject, else none,
    // in buffer.
    static const QString& textOf(const std::shared_ptr<SearchDescriptor>& hit, QString& buffer);
    // prefetchAfter over such records: k is the hit read now, count how many there are.
    static void prefetchRecordsAfter(const std::shared_ptr<SearchDescriptor>* records, qsizetype k,
                                     qsizetype count);
    // prefetchHop of such a record.
    static void prefetchRecordHop(const std::shared_ptr<SearchDescriptor>& hit, int hop);
    // One hop of what text() and sourceBytes() read for hit k alone, each hop reading what the one
    // before asked for: of a record made elsewhere 0 its place, 1 the record, 2 its line, 3 its text;
    // of a file hit 0 its record, 1 what its settled run keeps of it, 2 its mapped bytes in a walk
    // of MappedReads.
    void prefetchHop(qsizetype k, int hop) const;
    // The length in characters of the longest text() of hits first..end-1, or atLeast when that is
    // more (lines no longer than it are not read).
    qint64 longestText(qsizetype first, qsizetype end, qint64 atLeast = 0) const;
    // How many of the block's runs hold records now (made and not settled).
    qsizetype runsWithRecords() const;
    bool holdsRecords() const { return mExplicit; }
    const std::shared_ptr<const LineIndex>& source() const { return mSource; }
    const std::shared_ptr<const Pcre2Bytes>& rematchBytes() const { return mRematchBytes; }
    qint64 firstLine() const { return mFirstLine; }
    qint64 baseOffset() const { return mBaseOffset; }
    // fits and addRematch in one step, for a scan that adds many hits: false, with nothing added,
    // when the hit does not fit.
    bool addRematchIfFits(qint64 lineNumber, qint64 offset, qint64 length)
    {
        const auto line = quint64(lineNumber - mFirstLine);
        const auto at = quint64(offset - mBaseOffset);
        if (mExplicit || line >= kUnset || at >= kUnset || quint64(length) >= kUnset ||
            mGroups.size() + size_t(matchedValues(mGroupCount)) >= kIndexLimit)
            return false;
        if (mTable.load(std::memory_order_relaxed)) {
            // Refused as addRematch refuses it.
            addRematch(lineNumber, offset, length);
            return false;
        }
        mRecords.push_back(Record::make(quint32(line), quint32(at), quint32(length),
                                        mRematchBytes ? Kind::Rematch : Kind::Plain, 0));
        return true;
    }

private:
    struct Record
    {
        quint32 line;   // line number less firstLine
        quint32 offset; // byte offset less baseOffset
        quint32 length; // bytes of the line's text, line end excluded
        // The kind in the top two bits; below them the index of a Matched or Replaced hit's values
        // in mGroups.
        quint32 info;

        static Record make(quint32 line, quint32 offset, quint32 length, Kind kind, quint32 index)
        {
            return Record{line, offset, length, (quint32(kind) << kIndexBits) | index};
        }
        Kind kind() const { return Kind(info >> kIndexBits); }
        quint32 index() const { return info & quint32(kIndexLimit - 1); }
    };
    static constexpr quint32 kIndexBits = 30;
    // Every index into mGroups, and the size of mGroups, stays below this.
    static constexpr size_t kIndexLimit = size_t(1) << kIndexBits;
    // A Matched hit's values as they follow its record (matchedValues of them): its group offsets,
    // unset where PCRE2 left a group unset.
    static void appendMatchedValues(std::vector<quint32>& values, int groupCount, qint64 length,
                                    const size_t* offsets)
    {
        const auto value = [length](size_t at) { return at > size_t(length) ? kUnset : quint32(at); };
        if (groupCount == 1) {
            values.push_back(value(offsets[0]));
            values.push_back(value(offsets[1]));
        } else {
            for (int i = 0; i < 2 * groupCount; ++i)
                values.push_back(value(offsets[i]));
        }
    }
    // Room for count values, which are about to be written; mapped at once, not a page fault at a
    // time, when mapped is set.
    template <typename Values> static void reserveRoom(Values& values, size_t count, bool mapped)
    {
        if (values.capacity() >= count)
            return;
        values.reserve(count);
        if (mapped)
            prefaultForWriting(values.data(), values.capacity() * sizeof(typename Values::value_type));
    }
    static constexpr quint32 kUnset = 0xFFFFFFFFu;

    // The kept records of file hits, kRunHits to a run (HitBlockRuns.h).
    struct Run;
    struct RunTable;
    struct RunLine;
    struct RunLines;
    // What a settled run keeps, and how it keeps a line's text and spans.
    struct Settled;
    enum class Form : quint32;
    struct KeptSpan;
    // Small enough that a run's room for spans stays below the size the allocator maps on its own.
    static constexpr qsizetype kRunHits = 128;

    void addRecordOf(Kind kind, qint64 lineNumber, qint64 offset, qint64 length, quint32 index);
    [[noreturn]] static void notFitting(qint64 lineNumber);
    Run* runOf(qsizetype k) const;
    // The file's bytes [base, base + size) at data: a run may be made from them when they are at
    // hand. read tells one read of the file on this thread from the others (0: none of them), so
    // that the blocks of a read found as indexed are checked once while its bytes are served;
    // checks, where the caller keeps them, what was found of each of its blocks (makeRecords).
    struct Bytes
    {
        const char* data = nullptr;
        qint64 base = 0;
        qint64 size = 0;
        quint64 read = 0;
        LineIndex::BlockCheck* checks = nullptr;
    };
    Run* makeRun(size_t r, const Bytes& given) const;
    Run* makeDerivedRun(size_t r) const;
    // A run of hits being made: its records and lines, each in one block.
    struct NewRun;
    NewRun startRun(size_t r) const;
    // Gives a made run what its settled state kept and makes it the block's run r, unless another
    // thread made that run first: the run that stands is returned.
    Run* publishRun(size_t r, std::unique_ptr<Run> run) const;
    void settleRun(size_t r, SpanFilter keep) const;
    // Whether a file hit's bytes, as read now, are still its line's: available of its length read
    // at data, within the read's bytes (whose blocks around the line are checked).
    enum class LineState { Same, Changed, Shorter };
    // stateOf tells the index of a change it finds (LineIndex::noteChange); checkState finds it.
    LineState stateOf(const Record& record, const char* data, qint64 available, const Bytes& read) const;
    LineState checkState(const Record& record, const char* data, qint64 available, const Bytes& read) const;
    static const QString& messageOf(LineState state);
    // The text of file hit k read from the file (or the block's replacement, or the parent's text),
    // decoded into buffer; the message itself (messageOf) for a line the file no longer holds as it
    // was, with same false.
    const QString& fileText(qsizetype k, QString& buffer, bool* same = nullptr) const;
    RunTable* table() const;
    // A hit's bytes through this thread's window over the file; available: how many the file has.
    const char* windowBytes(qint64 position, qint64 length, qint64& available) const;
    // What this thread's window holds now.
    static Bytes windowRead();
    bool inWindow(qint64 position, qint64 length) const;
    void fillWindow(qint64 position, qint64 want) const;
    // A hit's group offsets as its match's positions.
    class GroupPositions;
    // The hit's match on its decoded text; false when it has none. ascii: the bytes are all ASCII.
    bool matchOf(const Record& record, const char* data, qint64 available, bool ascii, QString text,
                 SearchMatch& match) const;

    std::shared_ptr<const LineIndex> mSource;
    // The results a derived block's hits were found on.
    std::shared_ptr<const HitList> mParent;
    std::shared_ptr<const Pcre2Bytes> mRematchBytes;
    qint64 mFirstLine = 0;
    qint64 mBaseOffset = 0;
    int mGroupCount = 0;
    bool mExplicit = false;
    std::vector<Record> mRecords;
    // Per Matched hit groupCount pairs of offsets; per Replaced hit the start and length of its text.
    std::vector<quint32> mGroups;
    QString mReplaced;
    mutable std::mutex mKeptMutex;
    // The records of a block of records made elsewhere. Read without a lock by any number of
    // threads: a shared block is copied before it is changed, so no one writes while others read.
    mutable std::vector<std::shared_ptr<SearchDescriptor>> mKept;
    // The runs of a block of file hits, made once the first record is asked for.
    mutable std::atomic<RunTable*> mTable{nullptr};
};

// Per hit its line number and byte offset less those the block starts at, its length and its
// groups as addMatched takes them. Kept from chunk to chunk by a scan, it allocates nothing once it
// has grown to a chunk's hits, and the block takes them with one copy.
class HitBlock::MatchedHits
{
public:
    explicit MatchedHits(int groupCount = 1) : mGroupCount(groupCount) {}

    int groupCount() const { return mGroupCount; }
    qsizetype size() const { return qsizetype(mRecords.size()); }
    bool isEmpty() const { return mRecords.empty(); }
    // The line of hit i, as it was added.
    qint64 line(qsizetype i) const { return mRecords[size_t(i)].line; }
    void clear()
    {
        mRecords.clear();
        mGroups.clear();
    }
    // Whether room is mapped at once (prefaultForWriting): for a scan on one thread. Where several
    // scan at once, the call holds the process's lock on its mappings, and their page faults, which
    // would have run side by side, wait for it.
    void setMappedAtOnce(bool mapped) { mMappedAtOnce = mapped; }
    bool mappedAtOnce() const { return mMappedAtOnce; }
    void reserve(qsizetype hits)
    {
        // The room a block takes whole (addMatchedHits) when the hits fill it.
        HitBlock::reserveRoom(mRecords, size_t(hits), mMappedAtOnce);
        HitBlock::reserveRoom(mGroups, size_t(hits) * size_t(matchedValues(mGroupCount)), mMappedAtOnce);
    }
    void add(qint64 line, qint64 offset, qint64 length, const size_t* offsets)
    {
        if (quint64(line) >= kUnset || quint64(offset) >= kUnset || quint64(length) >= kUnset ||
            mGroups.size() >= kIndexLimit - size_t(matchedValues(mGroupCount)))
            HitBlock::notFitting(line);
        mRecords.push_back(Record::make(quint32(line), quint32(offset), quint32(length), Kind::Matched,
                                        quint32(mGroups.size())));
        HitBlock::appendMatchedValues(mGroups, mGroupCount, length, offsets);
    }

private:
    friend class HitBlock;
    int mGroupCount;
    bool mMappedAtOnce = false;
    std::vector<Record> mRecords;
    std::vector<quint32> mGroups;
};
