#pragma once

#include "results/LineBreakDown.h"
#include "results/ManagedLines.h"

#include <QHash>
#include <QList>
#include <unordered_map>
#include <utility>
#include <vector>

// One colour command of a line as the layout uses it: the span's characters startIdx..endIdx
// (inclusive; endIdx = startIdx - 1 is empty) and the command, "F-Color" or "B-Color".
struct ColourRange
{
    qint64 startIdx = 0;
    qint64 endIdx = -1;
    CmdDescriptor cmd;
    bool background = false;
    // A range behind another of the same start (the background of a group that also has a text
    // colour): it colours the row it starts in and is not carried on to the rows after it.
    bool companion = false;
};

// The colour ranges of one line, ordered so that a later range wins over an earlier one where
// both colour the same characters with the same kind of colour: by start, then the longer first,
// then in the order the line holds them. So an inner span overrides its outer span, and the outer
// one resumes after it.
using ColourQueue = std::vector<ColourRange>;

// The result lines of one viewer and the display sub-lines made from them: word-wrapped to a
// width in characters (or one sub-line per line) and cut into plain and coloured text parts. A
// pure model: no widget, no pixels.
//
// The layout is lazy. breakDownLines only counts the sub-lines (and, with wrapping on, where the
// long lines break); the text parts of a sub-line are made when it is first asked for and kept
// until the next breakDownLines. So millions of lines are laid out in the time it takes to count
// the wrapped ones, and a frame costs the rows on screen.
class LineManager
{
public:
    static constexpr qint64 kNoLinesNumberWidth = 6;

    // The lines to show, in display order; owners fill them, then call breakDownLines.
    ManagedLines managedLines;
    bool wrappedEnabled = false;
    // The wrap width in characters; below 1 nothing wraps.
    qint64 wrappedMaxLineWidth = 0;
    // A width the owners record (the longest line, the display width); the manager never reads it.
    qint64 maxLineWidth = 0;

    // Appends the line object itself (no copy).
    void addLineToBeManaged(std::shared_ptr<LineDescriptor> line);
    // Hands over a whole list at once; the list is shared, not copied.
    void setManagedLines(const SearchResults& hits) { managedLines = ManagedLines(hits); }
    void setManagedLines(const LineList& lines) { managedLines = ManagedLines(lines); }
    // Empties managedLines; the sub-lines stay those of the last breakDownLines until the next one.
    void clearManagedLines();

    // Lays out managedLines under the wrap settings as they are now, replacing every sub-line.
    void breakDownLines();
    // Whether breakDownLines would lay out the same sub-lines it holds now.
    bool layoutIsCurrent() const;

    // Appends the text parts of characters start..end-1 of text to subLine, cut where the ranges
    // of queue begin and end. rowStart is where the row begins that those characters belong to
    // (start when they are a whole row): a companion range that began on an earlier row is spent.
    static void breakDownSubLine(const QString& text, qint64 start, qint64 end, const ColourQueue& queue,
                                 LineBreakDown& subLine, qint64 rowStart = -1);
    // The colour queue of a line: one range per "F-Color" or "B-Color" command of its spans (letter
    // case ignored), in precedence order.
    static ColourQueue colourQueue(const LineDescriptor& line);

    // The text of the longest sub-line (the first of equals); empty when there are none.
    QString findMaxLengthLine() const;
    // The sub-lines first..last, both included (empty when last < first). Throws
    // OutOfBoundsException when either end lies outside 0..getNumVScrollLines() - 1.
    QList<LineBreakDownPtr> getLineBreakdowns(qint64 first, qint64 last) const;
    // Characters of the 0-based number of the last managed line; 6 when there is none.
    qint64 getMaxEntryLineNumWidth() const;
    qint64 getNumVScrollLines() const { return mTotalSubLines; }
    qint64 totalSubLines() const { return mTotalSubLines; }

    // Positions of the last layout. A line position counts result lines, a sub-line index counts
    // rows; they differ as soon as a line wraps, so callers convert here and never mix them.
    qint64 layoutLineCount() const { return mLines.size(); }
    // The line position of a sub-line; -1 when there are no sub-lines. Clamps the index.
    qint64 lineOfSubLine(qint64 subLine) const;
    // The sub-line index of a line's first row; -1 when there are no sub-lines. Clamps the position.
    qint64 firstSubLineOfLine(qint64 line) const;
    // The number of rows of a line (at least 1).
    qint64 subLinesOfLine(qint64 line) const;
    // The line the layout shows at a line position.
    std::shared_ptr<LineDescriptor> layoutLineAt(qint64 line) const { return mLines.lineAt(line); }

    // A sub-line as it is drawn: only its characters from..to-1 (counted from the sub-line's start,
    // clamped to it; an edge inside a character of two units moves past it), with the parts cut to
    // them. A window over the whole sub-line is the record
    // getLineBreakdowns hands out. Throws OutOfBoundsException outside the sub-lines.
    LineBreakDownPtr visibleSubLine(qint64 subLine, qint64 from, qint64 to) const;
    // Reads the lines of sub-lines first..last that were not shown lately, those close together in
    // the file in one read, before a frame lays them out one at a time; all of them once a read has
    // found a file changed since it was indexed (LineIndex::changesFound). Clamps the range.
    void readRows(qint64 first, qint64 last) const;

    // Bytes the layout keeps beyond the lines themselves: the row index and the remembered breaks
    // (the parts cached for the rows last shown are not counted).
    qint64 layoutBytes() const;

private:
    static constexpr qint64 kBlock = 256;  // lines per block of the row index
    static constexpr qint64 kStride = 256; // pieces between two remembered breaks of a long line
    static constexpr qsizetype kCacheLines = 4096;
    static constexpr size_t kCachedRowsPerLine = 256;

    struct Piece
    {
        qint64 line = 0;
        qint64 piece = 0;
        qint64 start = 0;
        qint64 end = 0;
    };
    // A line of the rows shown lately: its record is read once (from the file, for a run's lines)
    // however many of its rows and parts are laid out.
    struct CachedLine
    {
        std::shared_ptr<LineDescriptor> line;
        ColourQueue queue;
        // The whole rows made, by piece: a few for most lines, so looked through rather than hashed.
        std::vector<std::pair<qint64, LineBreakDownPtr>> records;
    };

    bool wraps() const { return mWrap && mWidth >= 1; }
    qint64 piecesOf(qint64 line) const { return mPieces.empty() ? 1 : qint64(mPieces[size_t(line)]); }
    Piece locate(qint64 subLine) const;
    qint64 pieceStart(qint64 line, const QString& text, qint64 piece) const;
    CachedLine& cached(qint64 line) const;
    void dropCache() const;
    // Drops the lines shown lately when a file was found changed since they were read; whether it did.
    bool forgetChangedLines() const;
    LineBreakDownPtr makeRecord(const Piece& at, qint64 from, qint64 to) const;

    // The snapshot the last breakDownLines laid out.
    ManagedLines mLines;
    bool mLaidOut = false;
    bool mWrap = false;
    qint64 mWidth = 0;
    qint64 mTotalSubLines = 0;
    // Rows per line; empty while every line has one row.
    std::vector<quint32> mPieces;
    // First row of each block of kBlock lines, and the total at the end.
    std::vector<qint64> mBlockFirst;
    // For lines of more than kStride rows: where every kStride-th row starts.
    std::unordered_map<qint64, std::vector<qint64>> mCheckpoints;

    mutable QHash<qint64, CachedLine> mCache;
    // LineIndex::changesFound when the lines in mCache began to be read.
    mutable quint64 mChangesSeen = 0;
};
