#pragma once

#include <QString>
#include <QtGlobal>
#include <limits>
#include <memory>

struct ChunkHits;
class LineIndex;
class ScanChunk;
class ScanSearch;
class searchStats;

// The walks of a search's window nodes (WalkNode) that decide which lines of a chunk its pattern
// is tried on.

// The walk of a search of anchor windows over a chunk the worker matched, done for both states
// each window may begin the chunk in: a window's state at a line follows from its state at the
// chunk's start and its own anchors' lines alone, so the calling thread only picks, in line order,
// what the states the chunk begins in give (deliverWalked).
void walkAhead(const ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
               const ScanChunk& chunk, ChunkHits& found);
// The whole walk of a windowed search over every line of one chunk, on the calling thread; of a
// search without windows too, where the file search ends inside the chunk: the pattern is tried on
// the lines up to line scanThrough of the chunk, and the extra lines of earlier hits are taken up to
// extrasThrough.
void walkEveryLine(ScanSearch& search, const std::shared_ptr<const LineIndex>& index, const ScanChunk& chunk,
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
