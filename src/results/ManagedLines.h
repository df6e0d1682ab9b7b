#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The result lines one viewer shows, in display order: the run's hit list itself or lines added one
// by one. Handing over a hit list shares it (no copy of the list or of any line). Every reader of
// the lines (the layout, the find bar, copy and save, the page of lines) reads a line's text through
// here: for a hit list the text its hits show (HitBlock::text: a mapped line's kept text, else the
// file's line), decoded for the read, so none of them holds a second copy of the lines.
class ManagedLines
{
public:
    ManagedLines();
    explicit ManagedLines(SearchResults hits);
    explicit ManagedLines(LineList lines);

    qsizetype size() const { return mFromHits ? mHits.size() : mLines.size(); }
    bool isEmpty() const { return size() == 0; }

    // Reads the texts of the lines, fastest in rising order; one reader per thread. A text read is
    // valid until the next read through the same reader. A missing line reads as an empty one.
    // Throws OutOfBoundsException outside 0..size() - 1.
    class Reader
    {
    public:
        explicit Reader(const ManagedLines& lines);
        const QString& text(qsizetype i);
        // Line i's text as the file's UTF-8 bytes (or whatever else the file holds), when text(i)
        // is those bytes decoded: a hit no mapping changed. False otherwise; text(i) reads it then.
        // Valid until the next read of lines on this thread. Throws as text does.
        bool bytes(qsizetype i, SourceBytes& bytes);
        // Asks the memory for one hop of what text(i) will read, hops 0 to kPrefetchHops - 1
        // (HitBlock::prefetchHop); for a walk that skips lines, a few lines ahead of each hop's read.
        static constexpr int kPrefetchHops = 4;
        void prefetch(qsizetype i, int hop);
        // For a walk that skips lines: reads the file's bytes of lines[0] and of the lines after it
        // in lines[0..count-1] (rising) that lie close to it in the file, in one read, so that
        // bytes() and text() of them read no more; returns how many of them it took in (at least
        // one when count > 0). Throws as text does.
        qsizetype readAhead(const qint64* lines, qsizetype count);
        // When line i is a hit of a block of records made elsewhere: the place of its record, with
        // those of the lines after it up to end - 1 following it, for a walk that reads their texts
        // itself (HitBlock::textOf). Else none.
        const std::shared_ptr<SearchDescriptor>* records(qsizetype i, qsizetype& end);

    private:
        const ManagedLines* mLines;
        std::optional<HitList::Reader> mHits;
        QString mEmpty;
        qsizetype mLast = -2;
    };

    // The text of line i. Throws OutOfBoundsException outside 0..size() - 1.
    QString text(qsizetype i) const;
    // The number of line i in its file (0 for a missing line). Throws as text does.
    qint64 lineNumber(qsizetype i) const;
    // Line i as a record: its text, number and spans (the colours). For hits that keep no record it
    // is made for the call; a missing line gives a shared empty one. Throws as text does.
    std::shared_ptr<LineDescriptor> lineAt(qsizetype i) const;

    // Visits the lines on several threads when there are many: visit(begin, end, reader, worker),
    // with a reader of the calling thread's own.
    using Visit = std::function<void(qint64 begin, qint64 end, Reader& reader, int worker)>;
    void parallelWalk(const Visit& visit) const;

    // Appends the line object itself; a shared hit list becomes a list of its lines first.
    void append(std::shared_ptr<LineDescriptor> line);
    void clear();

    // The greatest length of a line text in characters (found once for the list).
    qint64 maxLineLength() const;
    // Gives maxLineLength when whoever made the lines found it already (a run's hand-over).
    void knowLongest(qint64 longest)
    {
        mShared->longest.store(std::max<qint64>(longest, 0), std::memory_order_release);
    }

    // The same lines in the same list: copies of one ManagedLines, with no change made since.
    bool sharesWith(const ManagedLines& other) const { return mShared == other.mShared; }
    // A token that stands for this list of lines until it changes; copies share it.
    std::shared_ptr<const void> identity() const { return mShared; }

private:
    void changed();
    void check(qsizetype i) const;

    // What copies of one unchanged list share: its identity and its longest line, found once.
    struct Shared
    {
        std::atomic<qint64> longest{-1};
    };

    SearchResults mHits;
    bool mFromHits = false;
    LineList mLines;
    std::shared_ptr<Shared> mShared;
};
