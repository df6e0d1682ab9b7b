#include "logfile/ChunkHits.h"

#include "logfile/ChunkMatcher.h"
#include "logfile/HitBlock.h"
#include "logfile/ScanChunk.h"
#include "logfile/ScanSearch.h"
#include "platform/Exceptions.h"

void findHits(const ScanSearch& search, ChunkMatcher& matchers, const ScanChunk& chunk, ChunkHits& out)
{
    try {
        forEachMatchingLine(matchers, chunk, out.unsearched,
                            [&](qint64 line, qint64, qint64, const size_t* groups) {
                                out.hits.push_back({line, out.groups.size()});
                                out.groups.insert(out.groups.end(), groups, groups + 2 * search.groupCount);
                            });
    } catch (const CancelledException&) {
        // The run stops before this chunk is handed over.
    }
}

void findWindowLines(const ScanSearch& search, SearchMatchers& matchers, const ScanChunk& chunk,
                     const std::vector<ChunkHits>& chunkFound, ChunkHits& out)
{
    findHits(search, matchers.pattern, chunk, out);
    out.starts.resize(matchers.starts.size());
    out.ends.resize(matchers.ends.size());
    // An anchor whose pattern another search matched in this chunk takes that search's lines.
    const auto linesOf = [&](int source, ChunkMatcher& own, std::vector<qint64>& lines) {
        if (source >= 0 && chunkFound[size_t(source)].linesValid) {
            lines = chunkFound[size_t(source)].matchedLines;
            return;
        }
        forEachMatchingLine(own, chunk, out.unsearched,
                            [&](qint64 line, qint64, qint64, const size_t*) { lines.push_back(line); });
    };
    try {
        for (size_t n = 0; n < matchers.starts.size() && out.unsearched.isEmpty(); ++n) {
            // A pattern that did not compile matches no line (the search ends before that counts).
            if (matchers.starts[n].line)
                linesOf(search.startSources[n], matchers.starts[n], out.starts[n]);
            if (matchers.ends[n].line)
                linesOf(search.endSources[n], matchers.ends[n], out.ends[n]);
        }
    } catch (const CancelledException&) {
        out.walkFailed = true;
    }
    if (!out.unsearched.isEmpty()) {
        out.walkFailed = true;
        out.unsearched.clear();
    }
}

void keepLines(const ScanSearch& search, const ScanChunk& chunk, ChunkHits& found)
{
    found.linesValid = found.unsearched.isEmpty();
    if (!found.linesValid)
        return;
    if (!search.ordered() && search.replacement.isEmpty()) {
        // The matched hits went to the block whole.
        if (found.block)
            for (qsizetype i = 0; i < found.block->size(); ++i)
                found.matchedLines.push_back(found.block->lineNumber(i) - chunk.firstLine);
        return;
    }
    for (const ChunkHits::Hit& hit : found.hits)
        found.matchedLines.push_back(hit.k);
}

std::shared_ptr<const HitBlock> blockOf(const ScanSearch& search,
                                        const std::shared_ptr<const LineIndex>& index, const ScanChunk& chunk,
                                        ChunkHits& found)
{
    if (found.hits.empty())
        return nullptr;
    auto block = search.newBlock(index, chunk);
    block->reserve(qsizetype(found.hits.size()),
                   search.replacement.isEmpty()
                       ? qsizetype(found.hits.size()) * HitBlock::matchedValues(search.groupCount)
                       : qsizetype(2 * found.hits.size()));
    for (const ChunkHits::Hit& hit : found.hits)
        search.addHit(*block, chunk, hit.k, found.groups.data() + hit.groups, found.replaceError);
    return block;
}

std::shared_ptr<const HitBlock> matchedBlock(const ScanSearch& search,
                                             const std::shared_ptr<const LineIndex>& index,
                                             SearchMatchers& matchers, const ScanChunk& chunk,
                                             ChunkHits& found)
{
    HitBlock::MatchedHits& hits = matchers.hits;
    hits.clear();
    // The room of a chunk where every line is a hit, kept from chunk to chunk: no add grows it.
    hits.reserve(chunk.lineCount());
    try {
        forEachMatchingLine(
            matchers.pattern, chunk, found.unsearched,
            // Inlined: a call a hit costs as much as the add.
            [&](qint64 k, qint64 start, qint64 length, const size_t* groups)
                __attribute__((always_inline)) { hits.add(k, start, length, groups); });
    } catch (const CancelledException&) {
        // The run stops before this chunk is handed over.
        return nullptr;
    }
    if (hits.isEmpty())
        return nullptr;
    auto block = search.newBlock(index, chunk);
    block->addMatchedHits(hits);
    return block;
}
