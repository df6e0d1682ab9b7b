#pragma once

#include "platform/UnsearchedLines.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <memory>
#include <vector>

class HitBlock;
class LineIndex;
class ScanChunk;
class ScanSearch;
struct ChunkMatcher;
struct SearchMatchers;

// The first replacement of a chunk's hits that failed: PCRE2's message and the line of the chunk.
struct ReplaceError
{
    QString message;
    qint64 line = -1;

    bool isEmpty() const { return message.isEmpty(); }
    void clear() { *this = ReplaceError(); }
};

// The hits a worker found in one chunk for one search: each hit's line and its groups' byte
// offsets in the scratch list, or the block made of them.
struct ChunkHits
{
    struct Hit
    {
        qint64 k;
        size_t groups;
    };
    std::vector<Hit> hits;
    std::vector<size_t> groups;
    std::shared_ptr<const HitBlock> block;
    // The lines the pattern could not be matched on; they count as not matched.
    UnsearchedLines unsearched;
    ReplaceError replaceError;
    // For a search of anchor windows, per anchor node the lines its start and its end pattern
    // match; walkFailed when a match failed on a line, so the chunk is walked line by line instead,
    // which meets only the failures the windows let it reach, and when a cancel stopped a match,
    // which ends the run before the chunk is handed over.
    std::vector<std::vector<qint64>> starts;
    std::vector<std::vector<qint64>> ends;
    bool walkFailed = false;
    // The walk of such a search done on the worker, for both states a window may begin the chunk
    // in (walkAhead): per anchor node the state it leaves the chunk in when it begins it closed
    // [0] or open [1], and the hits and the lines tried when the last anchor node, the one that
    // decides, begins it closed or open (one block when both take the same hits).
    bool walked = false;
    std::vector<std::array<bool, 2>> exits;
    // For a search whose pattern is an anchor's, the lines it matched in the chunk; valid when
    // every line could be matched.
    std::vector<qint64> matchedLines;
    bool linesValid = false;
    std::shared_ptr<const HitBlock> walkedBlocks[2];
    qint64 walkedTried[2] = {0, 0};
    // The first failure of the replacement on the hits of each.
    ReplaceError walkedReplaceErrors[2];

    void clear()
    {
        hits.clear();
        groups.clear();
        block.reset();
        unsearched.clear();
        replaceError.clear();
        for (auto& lines : starts)
            lines.clear();
        for (auto& lines : ends)
            lines.clear();
        walkFailed = false;
        walked = false;
        exits.clear();
        walkedBlocks[0].reset();
        walkedBlocks[1].reset();
        walkedTried[0] = walkedTried[1] = 0;
        walkedReplaceErrors[0].clear();
        walkedReplaceErrors[1].clear();
        matchedLines.clear();
        linesValid = false;
    }
};

// The lines of one chunk that match one search, found without the window walk; safe on any thread.
// The lines a match fails on go to out.unsearched.
void findHits(const ScanSearch& search, ChunkMatcher& matchers, const ScanChunk& chunk, ChunkHits& out);
// For a search of anchor windows without line windows: the pattern's hits on every line and the
// lines each anchor pattern matches, on a worker. A match that fails on a line leaves the chunk to
// the line by line walk, which counts the failures the windows let it meet.
void findWindowLines(const ScanSearch& search, SearchMatchers& matchers, const ScanChunk& chunk,
                     const std::vector<ChunkHits>& chunkFound, ChunkHits& out);
// Keeps the lines a search without windows matched in a chunk, for the anchors whose pattern it is.
void keepLines(const ScanSearch& search, const ScanChunk& chunk, ChunkHits& found);
// The block of the hits found, for a search whose hits need no ordering with other records.
std::shared_ptr<const HitBlock> blockOf(const ScanSearch& search,
                                        const std::shared_ptr<const LineIndex>& index, const ScanChunk& chunk,
                                        ChunkHits& found);
// The block of a chunk's hits for a search without a replacement whose hits need no ordering with
// other records: each hit is taken as it is found, while its line is at hand.
std::shared_ptr<const HitBlock> matchedBlock(const ScanSearch& search,
                                             const std::shared_ptr<const LineIndex>& index,
                                             SearchMatchers& matchers, const ScanChunk& chunk,
                                             ChunkHits& found);
