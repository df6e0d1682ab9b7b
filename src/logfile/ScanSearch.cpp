/*
 * Passes a search's hit blocks to its target in the order they come, merging small ones on the
 * way. A block is held back, gathered with others or sent at once, and flush sends what has
 * gathered.
 */
#include "logfile/ScanSearch.h"

#include "logfile/FileSearchTarget.h"

void ScanSearch::deliver(std::shared_ptr<const HitBlock> block)
{
    constexpr qsizetype kGatherBelow = 256;
    if (!block || block->isEmpty())
        return;
    if (holding) {
        held.push_back(std::move(block));
        return;
    }
    // A block whose records are made keeps them: it goes out as it is.
    if (records) {
        // Earlier hits still gathered must leave first, or the target would get them after this
        // block.
        flush();
        target->appendFileSearchHits(std::move(block));
        return;
    }
    // With 200 hits gathered, a block of 56 can still join them (256 in all); one of 57 forces a
    // flush and starts a new gathering.
    if (gathered && gathered->canTake(*block) && gathered->size() + block->size() <= kGatherBelow) {
        gathered->take(*block);
        return;
    }
    flush();
    if (block->size() >= kGatherBelow) {
        target->appendFileSearchHits(std::move(block));
        return;
    }
    gathered = std::make_shared<HitBlock>(block->source(), block->firstLine(), block->baseOffset(),
                                          groupCount, block->rematchBytes());
    gathered->take(*block);
}

void ScanSearch::deliverChunkBlock(std::shared_ptr<HitBlock> block, const ScanChunk& chunk,
                                   const ReplaceError& replaceError)
{
    block->squeeze();
    makeRecords(*block, chunk);
    deliver(std::move(block));
    reportReplaceError(replaceError);
}

void ScanSearch::flush()
{
    if (!gathered)
        return;
    gathered->squeeze();
    target->appendFileSearchHits(std::move(gathered));
    gathered.reset();
}

SearchMatchers ScanSearch::makeWorkerMatchers() const
{
    SearchMatchers matchers;
    if (windowed && !anchorsOnly)
        return matchers;
    matchers.pattern = makeMatchers();
    matchers.hits = HitBlock::MatchedHits(groupCount);
    for (size_t n : anchorNodes) {
        // Filled in the order of anchorNodes, not of nodes: with anchorNodes {0, 2}, starts[1]
        // belongs to nodes[2].
        matchers.starts.push_back(ChunkMatcher::of(nodes[n].start, nodes[n].startWays, stop));
        matchers.ends.push_back(ChunkMatcher::of(nodes[n].end, nodes[n].endWays, stop));
    }
    return matchers;
}

void ScanSearch::fail(const QString& message)
{
    // Hits gathered before the failure still reach the target; blocks in held are not sent here.
    flush();
    failed = true;
    failure = message;
}

void ScanSearch::reportUnsearched()
{
    if (!unsearched.isEmpty())
        target->addFileSearchError(unsearched.message());
}

void ScanSearch::reportReplaceError(const ReplaceError& error)
{
    if (chunkReplaceError.isEmpty())
        chunkReplaceError = error;
}

void ScanSearch::release()
{
    // Cleared first, since deliver would otherwise append to held while the loop walks it.
    holding = false;
    for (auto& block : held)
        deliver(std::move(block));
    held.clear();
}
