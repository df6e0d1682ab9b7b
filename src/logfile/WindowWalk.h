#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/PatternScan.h"
#include "platform/Pcre2Bytes.h"

#include <QString>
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
    std::unique_ptr<Pcre2BytesMatcher> startAnchor;
    std::unique_ptr<Pcre2BytesMatcher> endAnchor;
    // The anchor patterns, for the workers' own matchers (no end pattern: no end.line).
    PatternScan start;
    PatternScan end;
    QString startText;
    QString endText;

    // The anchor window's step at a line, the one rule of every walk: an open window closes at a
    // line its end pattern matches (never, without one) and a closed one opens at a line its start
    // pattern matches; the line lies in the window when it is open after the step. So a line that
    // matches both closes an open window or opens a closed one, once. Each pattern is asked only
    // where the rule reads it: the end pattern of an open window, the start pattern of a closed one.
    template <typename StartMatches, typename EndMatches>
    bool anchorStep(bool open, StartMatches&& startMatches, EndMatches&& endMatches) const
    {
        return open ? !(endAnchor && endMatches()) : startMatches();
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
// The whole walk of a windowed search over one chunk, on the calling thread.
void scanChunk(ScanSearch& search, const std::shared_ptr<const LineIndex>& index, const ScanChunk& chunk,
               searchStats* stats);
// The walk of a search of anchor windows over one chunk whose lines the workers matched: only the
// lines where the pattern or an anchor pattern matched are visited, since the windows change only
// there; the result is the line by line walk's (walkLine). On the calling thread, in line order.
void walkMatchedLines(ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                      const ScanChunk& chunk, ChunkHits& found, searchStats* stats);
// Hands over what the worker's walk of a chunk gave for the states the windows begin it in, and
// leaves each window in the state it ends the chunk in. On the calling thread, in line order.
void deliverWalked(ScanSearch& search, const ScanChunk& chunk, ChunkHits& found, searchStats* stats);
