#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/MatchWays.h"
#include "logfile/PatternScan.h"
#include "platform/Pcre2Bytes.h"

#include <QString>
#include <limits>
#include <memory>

struct ChunkHits;
class LineIndex;
class ScanChunk;
class ScanSearch;
class searchStats;

// The window nodes of a search (line windows, anchor windows, extra lines) and the walks that
// decide which lines of a chunk its pattern is tried on.

enum class NodeKind {
    Other,
    LineWindow,
    ExtraLines,
    AnchorWindow,
};

struct WalkNode
{
    NodeKind kind = NodeKind::Other;
    FileSearchNode* node = nullptr;
    qint64 first = 0;
    qint64 last = 0;
    qint64 amount = -1;
    // How often an anchor node is evaluated on each line, one evaluation after the other: at its own
    // child of the mapping root and again at every child after it, up to the next anchor node or the
    // first line window. An anchor node after a line window is never evaluated and counts as a plain
    // node.
    qint64 evaluations = 0;
    // Null where the pattern did not compile; the end's also where there is no end pattern.
    std::unique_ptr<Pcre2BytesMatcher> startAnchor;
    std::unique_ptr<Pcre2BytesMatcher> endAnchor;
    // The anchor patterns, for the workers' own matchers (no end pattern: no end.line).
    PatternScan start;
    PatternScan end;
    MatchWays startWays;
    MatchWays endWays;
    QString startText;
    QString endText;
    // Why a pattern did not compile: nothing is told then, but the first evaluation that needs the
    // pattern ends the file search with this (the start's at the first evaluation of all, the end's
    // at the one after the window opened).
    QString startFailure;
    QString endFailure;

    bool broken() const { return !startFailure.isEmpty() || !endFailure.isEmpty(); }

    // The anchor window's step at a line, the one rule of every walk: each evaluation closes an open
    // window at a line its end pattern matches (never, without one) and opens a closed one at a line
    // its start pattern matches; the line lies in the window when it is open after the last. So a
    // line that matches both toggles the window once per evaluation, and any other line changes it
    // at most once: each pattern is asked at most once per line, and only where an evaluation reads
    // it (the end pattern of an open window, the start pattern of a closed one). A pattern that did
    // not compile never matches here; the file search ends before such an evaluation.
    template <typename StartMatches, typename EndMatches>
    bool anchorStep(bool open, StartMatches&& startMatches, EndMatches&& endMatches) const
    {
        const auto evaluate = [&](bool isOpen) {
            return isOpen ? !(endAnchor && endMatches()) : startAnchor && startMatches();
        };
        const bool once = evaluate(open);
        if (once == open || evaluations < 2)
            return once;
        const bool twice = evaluate(once);
        if (twice == once)
            return twice;
        // Both patterns match the line: the evaluations after these two toggle it in turn.
        return evaluations % 2 == 0 ? twice : once;
    }
    // The step of the window the node keeps (FileSearchNode::fileSearchInAnchorWindow): whether the
    // line lies in it.
    template <typename StartMatches, typename EndMatches>
    bool stepWindow(StartMatches&& startMatches, EndMatches&& endMatches) const
    {
        const bool was = node->fileSearchInAnchorWindow();
        const bool open = anchorStep(was, startMatches, endMatches);
        if (open != was)
            node->setFileSearchInAnchorWindow(open);
        return open;
    }
};

// The walk of a search of anchor windows over a chunk the worker matched, done for both states
// each window may begin the chunk in: a window's state at a line follows from its state at the
// chunk's start and its own anchors' lines alone, so the calling thread only picks, in line order,
// what the states the chunk begins in give (deliverWalked).
void walkAhead(const ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
               const ScanChunk& chunk, ChunkHits& found);
// The whole walk of a windowed search over one chunk, on the calling thread; of a search without
// windows too, where the file search ends inside the chunk: the pattern is tried on the lines up to
// line scanThrough of the chunk, and the extra lines of earlier hits are taken up to extrasThrough.
void scanChunk(ScanSearch& search, const std::shared_ptr<const LineIndex>& index, const ScanChunk& chunk,
               searchStats* stats, qint64 scanThrough = std::numeric_limits<qint64>::max(),
               qint64 extrasThrough = std::numeric_limits<qint64>::max());
// Where in the chunk an evaluation of one of the search's anchor nodes first needs a pattern that
// did not compile: the line (of the chunk) and the pattern's message, or -1. found holds the lines
// its anchors' start patterns match, where the workers found them.
qint64 anchorFailureIn(const ScanSearch& search, const ScanChunk& chunk, const ChunkHits& found,
                       QString& message);
// The walk of a search of anchor windows over one chunk whose lines the workers matched: only the
// lines where the pattern or an anchor pattern matched are visited, since the windows change only
// there; the result is the line by line walk's (walkLine). On the calling thread, in line order.
void walkMatchedLines(ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                      const ScanChunk& chunk, ChunkHits& found, searchStats* stats);
// Hands over what the worker's walk of a chunk gave for the states the windows begin it in, and
// leaves each window in the state it ends the chunk in. On the calling thread, in line order.
void deliverWalked(ScanSearch& search, const ScanChunk& chunk, ChunkHits& found, searchStats* stats);
