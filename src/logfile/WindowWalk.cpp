#include "logfile/WindowWalk.h"

#include "logfile/ChunkHits.h"
#include "logfile/FileSearchTarget.h"
#include "logfile/HitBlock.h"
#include "logfile/ScanChunk.h"
#include "logfile/ScanSearch.h"
#include "logfile/searchStats.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

// One anchor node's walk over the lines of a chunk where its start or end pattern matched, as
// walkMatchedLines takes them, from both states it may begin the chunk in at once (closed [0], open
// [1]): exits gets the state each leaves the chunk in. Where hits are given (the last anchor node,
// whose window decides), the indices of those that lie in its window go to taken and tried counts
// the lines inside it, for each state.
void walkAnchor(const WalkNode& node, const std::vector<qint64>& starts, const std::vector<qint64>& ends,
                qint64 count, std::array<bool, 2>& exits, const std::vector<ChunkHits::Hit>* hits = nullptr,
                std::vector<size_t>* taken = nullptr, qint64* tried = nullptr)
{
    constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    const size_t hitCount = hits ? hits->size() : 0;
    bool open[2] = {false, true};
    size_t s = 0;
    size_t e = 0;
    size_t h = 0;
    qint64 last = -1;
    for (;;) {
        const qint64 nextStart = s < starts.size() ? starts[s] : kNone;
        const qint64 nextEnd = e < ends.size() ? ends[e] : kNone;
        const qint64 nextHit = h < hitCount ? (*hits)[h].k : kNone;
        const qint64 line = std::min({nextStart, nextEnd, nextHit});
        if (line == kNone)
            break;
        const bool startMatches = nextStart == line;
        const bool endMatches = nextEnd == line;
        s += startMatches;
        e += endMatches;
        for (int way = 0; way < 2; ++way) {
            if (tried && open[way])
                tried[way] += line - last - 1;
            open[way] = node.anchorStep(
                open[way], [startMatches] { return startMatches; }, [endMatches] { return endMatches; });
            if (tried)
                tried[way] += open[way];
        }
        if (nextHit == line) {
            for (int way = 0; way < 2; ++way)
                if (open[way])
                    taken[way].push_back(h);
            ++h;
        }
        last = line;
    }
    for (int way = 0; way < 2; ++way) {
        if (tried && open[way])
            tried[way] += count - 1 - last;
        exits[size_t(way)] = open[way];
    }
}

struct WalkResult
{
    bool tried = true;
    qint64 extra = -1;
    // The error of an anchor pattern that failed on the line (the anchor then counts as not
    // matched); empty when none did.
    QString error;
};

// Whether an anchor pattern matches the line; a match error is the line's error and no match.
bool anchorMatches(Pcre2BytesMatcher& anchor, const char* data, size_t length, WalkResult& result)
{
    try {
        return anchor.match(data, length);
    } catch (const Pcre2MatchError& e) {
        if (result.error.isEmpty())
            result.error = e.message();
        return false;
    }
}

// The window walk of one line: a line is tried when it lies in any line window, or in the window of
// the anchor node met last before the first line window node; the last extra-lines node counts.
// Each anchor node takes all its evaluations of the line where it stands (anchorStep): at the
// children after it nothing else is evaluated before the next anchor node or line window node.
WalkResult walkLine(std::vector<WalkNode>& nodes, qint64 lineNumber, const char* data, size_t length)
{
    WalkResult result;
    bool lineWindowPresent = false;
    bool insideLineWindow = false;
    bool anchorPresent = false;
    bool insideAnchor = false;
    for (WalkNode& node : nodes) {
        switch (node.kind) {
        case NodeKind::ExtraLines:
            result.extra = node.amount;
            break;
        case NodeKind::AnchorWindow: {
            anchorPresent = true;
            insideAnchor =
                node.stepWindow([&] { return anchorMatches(*node.startAnchor, data, length, result); },
                                [&] { return anchorMatches(*node.endAnchor, data, length, result); });
            break;
        }
        case NodeKind::LineWindow:
            lineWindowPresent = true;
            if (lineNumber >= node.first - 1 && (node.last == -1 || lineNumber <= node.last - 1))
                insideLineWindow = true;
            break;
        case NodeKind::Other:
            break;
        }
    }
    result.tried = insideLineWindow || insideAnchor || (!lineWindowPresent && !anchorPresent);
    return result;
}

} // namespace

void walkAhead(const ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
               const ScanChunk& chunk, ChunkHits& found)
{
    const size_t anchors = search.anchorNodes.size();
    const qint64 count = chunk.lineCount();
    found.exits.resize(anchors);
    for (size_t n = 0; n + 1 < anchors; ++n)
        walkAnchor(search.nodes[search.anchorNodes[n]], found.starts[n], found.ends[n], count,
                   found.exits[n]);
    std::vector<size_t> taken[2];
    walkAnchor(search.nodes[search.anchorNodes.back()], found.starts[anchors - 1], found.ends[anchors - 1],
               count, found.exits[anchors - 1], &found.hits, taken, found.walkedTried);
    for (const bool open : {false, true}) {
        if (open && taken[1] == taken[0]) {
            found.walkedBlocks[1] = found.walkedBlocks[0];
            found.walkedReplaceErrors[1] = found.walkedReplaceErrors[0];
            break;
        }
        if (taken[open].empty())
            continue;
        auto block = search.newBlock(index, chunk);
        block->reserve(qsizetype(taken[open].size()),
                       search.replacement.isEmpty()
                           ? qsizetype(taken[open].size()) * HitBlock::matchedValues(search.groupCount)
                           : qsizetype(2 * taken[open].size()));
        for (const size_t h : taken[open])
            search.addHit(*block, chunk, found.hits[h].k, found.groups.data() + found.hits[h].groups,
                          found.walkedReplaceErrors[open]);
        block->squeeze();
        found.walkedBlocks[open] = std::move(block);
    }
    found.walked = true;
}

void walkEveryLine(ScanSearch& search, const std::shared_ptr<const LineIndex>& index, const ScanChunk& chunk,
                   searchStats* stats, qint64 scanThrough, qint64 extrasThrough)
{
    const bool counting = stats && stats->enabled;
    const qint64 count = scanThrough < chunk.lineCount() ? scanThrough + 1 : chunk.lineCount();
    const qint64 extrasEnd = std::min(chunk.lineCount() - 1, extrasThrough);
    auto block = search.newBlock(index, chunk);
    ReplaceError replaceError;
    // Counted here and added once per chunk.
    qint64 tried = 0;
    struct AddTried
    {
        searchStats* stats;
        const qint64& tried;
        ~AddTried()
        {
            if (stats && tried)
                stats->incRgxOps(tried);
        }
    } addTried{counting ? stats : nullptr, tried};
    try {
        for (qint64 k = 0; k < count; ++k) {
            search.emitExtrasThrough(chunk, k, *block);
            const char* data = chunk.lineData(k);
            const size_t length = size_t(chunk.lineLength(k));
            WalkResult walk = walkLine(search.nodes, chunk.firstLine + k, data, length);
            if (walk.tried) {
                ++tried;
                bool matched = false;
                try {
                    matched = search.own.line->match(data, length);
                } catch (const Pcre2MatchError& e) {
                    if (walk.error.isEmpty())
                        walk.error = e.message();
                }
                if (matched)
                    search.deliverHit(chunk, k, search.own.line->ovector(), walk.extra, *block, replaceError);
            }
            if (!walk.error.isEmpty())
                search.unsearched.add(chunk.firstLine + k, walk.error);
        }
        search.emitExtrasThrough(chunk, extrasEnd, *block);
    } catch (const CancelledException&) {
        // Stopped inside a line: the hits before it stand, and the run ends after this chunk.
        block->squeeze();
        search.deliver(std::move(block));
        search.reportReplaceError(replaceError);
        return;
    }
    search.deliverChunkBlock(std::move(block), chunk, replaceError);
}

void walkMatchedLines(ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                      const ScanChunk& chunk, ChunkHits& found, searchStats* stats)
{
    const qint64 count = chunk.lineCount();
    auto block = search.newBlock(index, chunk);
    const size_t anchors = search.anchorNodes.size();
    std::vector<size_t> nextStart(anchors, 0);
    std::vector<size_t> nextEnd(anchors, 0);
    size_t nextHit = 0;
    // Whether the lines since the last visited one lie in a window: the last anchor node decides.
    FileSearchNode* lastAnchor = search.nodes[search.anchorNodes.back()].node;
    bool inside = lastAnchor->fileSearchInAnchorWindow();
    qint64 tried = 0;
    qint64 last = -1;
    ReplaceError replaceError;
    constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    const auto at = [](const std::vector<qint64>& lines, size_t next) {
        return next < lines.size() ? lines[next] : kNone;
    };
    for (;;) {
        qint64 line = nextHit < found.hits.size() ? found.hits[nextHit].k : kNone;
        for (size_t n = 0; n < anchors; ++n)
            line = std::min({line, at(found.starts[n], nextStart[n]), at(found.ends[n], nextEnd[n])});
        if (line == kNone)
            break;
        if (inside)
            tried += line - last - 1;
        for (size_t n = 0; n < anchors; ++n) {
            const WalkNode& node = search.nodes[search.anchorNodes[n]];
            const bool startMatches = at(found.starts[n], nextStart[n]) == line;
            const bool endMatches = at(found.ends[n], nextEnd[n]) == line;
            nextStart[n] += startMatches;
            nextEnd[n] += endMatches;
            inside =
                node.stepWindow([startMatches] { return startMatches; }, [endMatches] { return endMatches; });
        }
        tried += inside;
        if (nextHit < found.hits.size() && found.hits[nextHit].k == line) {
            if (inside) {
                search.emitExtrasThrough(chunk, line, *block);
                search.deliverHit(chunk, line, found.groups.data() + found.hits[nextHit].groups,
                                  search.walkExtra, *block, replaceError);
            }
            ++nextHit;
        }
        last = line;
    }
    if (inside)
        tried += count - 1 - last;
    search.emitExtrasThrough(chunk, count - 1, *block);
    search.deliverChunkBlock(std::move(block), chunk, replaceError);
    if (stats && stats->enabled && tried)
        stats->incRgxOps(tried);
}

void deliverWalked(ScanSearch& search, const ScanChunk& chunk, ChunkHits& found, searchStats* stats)
{
    const bool open = search.nodes[search.anchorNodes.back()].node->fileSearchInAnchorWindow();
    for (size_t n = 0; n < search.anchorNodes.size(); ++n) {
        FileSearchNode* node = search.nodes[search.anchorNodes[n]].node;
        node->setFileSearchInAnchorWindow(found.exits[n][node->fileSearchInAnchorWindow()]);
    }
    const std::shared_ptr<const HitBlock>& block = found.walkedBlocks[open];
    if (block)
        search.makeRecords(*block, chunk);
    search.deliver(block);
    search.reportReplaceError(found.walkedReplaceErrors[open]);
    if (stats && stats->enabled && found.walkedTried[open])
        stats->incRgxOps(found.walkedTried[open]);
}

qint64 anchorFailureIn(const ScanSearch& search, const ScanChunk& chunk, const ChunkHits& found,
                       QString& message)
{
    const qint64 count = chunk.lineCount();
    qint64 failure = -1;
    for (size_t n = 0; n < search.anchorNodes.size(); ++n) {
        const WalkNode& node = search.nodes[search.anchorNodes[n]];
        if (!node.broken())
            continue;
        // Evaluated on every line, and closed when the search begins: a start that did not compile
        // is needed at once; an end that did not compile at the evaluation after the window opens,
        // on the same line where the node is evaluated again there.
        qint64 at = 0;
        if (node.startFailure.isEmpty() && !node.node->fileSearchInAnchorWindow()) {
            qint64 opens = -1;
            if (search.anchorsOnly && !found.walkFailed && n < found.starts.size()) {
                if (!found.starts[n].empty())
                    opens = found.starts[n].front();
            } else {
                // Not found by the workers: the lines the walk reads, as it reads them (a line the
                // match fails on does not open the window).
                if (!chunk.hasEveryStart())
                    chunk.takeEveryStart();
                for (qint64 k = 0; k < count && opens < 0; ++k) {
                    try {
                        if (node.startAnchor->match(chunk.lineData(k), size_t(chunk.lineLength(k))))
                            opens = k;
                    } catch (const Pcre2MatchError&) {
                    } catch (const CancelledException&) {
                        // Stopped: the run ends after this chunk.
                        return failure;
                    }
                }
            }
            if (opens < 0)
                continue;
            at = opens + (node.evaluations >= 2 ? 0 : 1);
        }
        if (at >= count || (failure >= 0 && at >= failure))
            continue;
        failure = at;
        message = node.startFailure.isEmpty() ? node.endFailure : node.startFailure;
    }
    return failure;
}
