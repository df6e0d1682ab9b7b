#pragma once

#include "logfile/PatternScan.h"
#include "platform/Pcre2Bytes.h"

#include <QString>
#include <memory>

struct ChunkHits;
class FileSearchNode;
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
