#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"

#include <functional>
#include <memory>
#include <vector>

// The result lines one viewer shows, in display order: the run's hit list itself or lines added one
// by one. Handing over a hit list shares it (no copy of the list or of any line). For fast walks the
// lines are also reached through an index of plain pointers, made once in one parallel pass (8 bytes
// per line); the shared list keeps the lines alive while the index points at them.
class ManagedLines
{
public:
    ManagedLines();
    explicit ManagedLines(SearchResults hits);
    explicit ManagedLines(LineList lines);

    qsizetype size() const { return mFromHits ? mHits.size() : mLines.size(); }
    bool isEmpty() const { return size() == 0; }

    // The line at position i; a missing line reads as an empty line. Throws OutOfBoundsException
    // outside 0..size() - 1.
    const LineDescriptor& at(qsizetype i) const;
    // The same line as a shared record (a missing line gives a shared empty one).
    std::shared_ptr<LineDescriptor> lineAt(qsizetype i) const;
    // The lines in order, unchecked and never null, for loops that walk them all (on any thread,
    // once the index is made: index() on the calling thread first).
    const std::vector<const LineDescriptor*>& index() const;

    // Visits the lines on several threads, a few hundred at a time: visit(begin, end, lines, worker)
    // with lines the index. When the index is not made yet it is made in the same pass, so a walk
    // that reads every line reads each from memory once.
    using Visit =
        std::function<void(qint64 begin, qint64 end, const LineDescriptor* const* lines, int worker)>;
    void parallelWalk(const Visit& visit) const;

    // Appends the line object itself; a shared hit list becomes a list of its lines first.
    void append(std::shared_ptr<LineDescriptor> line);
    void clear();

    // The greatest length of a line text in characters.
    qint64 maxLineLength() const;

    // The same lines in the same list: copies of one ManagedLines, with no change made since.
    bool sharesWith(const ManagedLines& other) const { return mShared == other.mShared; }
    // A token that stands for this list of lines until it changes; copies share it.
    std::shared_ptr<const void> identity() const { return mShared; }

private:
    struct Index
    {
        std::vector<const LineDescriptor*> lines;
        qint64 longest = 0;
    };
    void changed();
    const Index& built() const;

    // What copies of one unchanged list share: its identity and its index, made once for all.
    struct Shared
    {
        std::shared_ptr<const Index> index;
    };

    SearchResults mHits;
    bool mFromHits = false;
    LineList mLines;
    std::shared_ptr<Shared> mShared;
};
