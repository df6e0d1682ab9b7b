#pragma once

#include "logfile/HitBlock.h"
#include "logfile/LineIndex.h"
#include "logfile/MatchWays.h"
#include "logfile/PatternScan.h"
#include "logfile/ScanChunk.h"
#include "platform/LiteralScan.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"
#include "platform/TextBuffers.h"
#include "platform/UnsearchedLines.h"
#include "platform/Utf8Check.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The match data one thread uses for one pattern, and the match of a chunk's lines with it: the hot
// loops of the scan, kept in this header so that each is inlined with what it hands its hits to.
// Every way tells each line as lineMatches does, so the way taken changes no result.
struct ChunkMatcher
{
    const PatternScan* scan = nullptr;
    const MatchWays* ways = nullptr;
    std::unique_ptr<Pcre2BytesMatcher> line;
    std::unique_ptr<Pcre2BytesMatcher> chunk;
    // The groups of a hit, in bytes of its line, where they come from elsewhere than the line
    // matcher.
    std::vector<size_t> groups;

    static ChunkMatcher of(const PatternScan& scan, const MatchWays& ways, const std::function<bool()>& stop);
};

// The match data one thread uses for one search: its pattern's, and each anchor window's two.
struct SearchMatchers
{
    ChunkMatcher pattern;
    // The hits of the chunk at hand, where they go straight into its block.
    HitBlock::MatchedHits hits;
    std::vector<ChunkMatcher> starts;
    std::vector<ChunkMatcher> ends;
};

// The end of the last place a text stands in [data, data + length), or -1; looked for by its byte
// at rare.
inline qint64 endOfLast(const char* data, qint64 length, const QByteArray& text, qsizetype rare)
{
    const qint64 n = text.size();
    const char byte = text[rare];
    // A place that begins at b has that byte at b + rare, b from 0 to length - n.
    for (qint64 limit = length - n + rare + 1; limit > rare;) {
        const void* at = memrchr(data + rare, byte, size_t(limit - rare));
        if (!at)
            return -1;
        const qint64 found = static_cast<const char*>(at) - data;
        const qint64 begin = found - rare;
        if (n == 1 || std::memcmp(data + begin, text.constData(), size_t(n)) == 0)
            return begin + n;
        limit = found;
    }
    return -1;
}

// Whether the line matcher matches line k, whose text is length bytes from start; a match error
// puts the line among the unsearched. Up to the length where PCRE2 cannot reach its match limit, a
// line without the literal text every match holds is not matched and one with it is matched up to
// the bound that text gives; a longer line is matched whole, as its own match from its start reads
// it, which may reach the limit.
inline bool lineMatches(ChunkMatcher& matchers, const ScanChunk& chunk, qint64 k, qint64 start, qint64 length,
                        UnsearchedLines& unsearched)
{
    const char* data = chunk.data + start;
    const bool whole = !matchers.ways->shortcutsKeep(length);
    if (!whole) {
        qint64 bound = length;
        for (const PatternScan::Ending& ending : matchers.scan->endings) {
            const qint64 end = endOfLast(data, length, ending.text, ending.rare);
            if (end < 0)
                return false;
            bound = std::min(bound, end + ending.after);
        }
        length = std::min(length, bound + matchers.scan->leastMatch);
    }
    try {
        // Reading the line for bytes beyond ASCII costs less than the ASCII form's match gains.
        const bool ascii = !whole && matchers.scan->asciiLines && TextBuffers::isAscii(data, length);
        return matchers.line->match(data, size_t(length), 0, 0, ascii);
    } catch (const Pcre2MatchError& e) {
        unsearched.add(chunk.firstLine + k, e.message());
        return false;
    }
}

// Whether the chunk matcher is the cheaper way for the rest of a chunk, after the needles stood on
// matched of its first lines lines (each a line match, or a look at the line that cut or passed
// over it) and hits of them matched: where a start of the pattern reads little (a repeat that may
// read on to the line's end costs the chunk matcher every line where the needles cut or pass over
// most), and it tries few starts for each line it spares the needles (a search for the needle, the
// line's endings and a match or a look at the line, some thirty starts' work), more where the
// lines are hits, whose starts the needles try too. The starts are counted in the file's first
// bytes: the file's bytes alone decide, so that a chunk takes the same way on every machine.
inline bool chunkIsCheaper(const ChunkMatcher& matchers, qint64 matched, qint64 hits, qint64 lines)
{
    constexpr double kStartsPerLineMatch = 32;
    constexpr double kStartsPerHit = 100;
    const double starts =
        kStartsPerLineMatch + kStartsPerHit * double(hits) / double(std::max<qint64>(matched, 1));
    return matchers.ways->startsReadLittle &&
           matchers.ways->chunkStartsPerLine <= starts * double(matched) / double(std::max<qint64>(lines, 1));
}

// Calls take(k, start, length, groups) for the lines of the chunk where a needle stands and the
// pattern matches, start and length being the line's text in the chunk. Returns the line from
// which the chunk matcher, where it is the cheaper way (chunkIsCheaper) and may scan the chunk
// whole, is to match the rest; the line count where the needles went to the end.
template <typename Take>
qint64 forEachNeedleLine(ChunkMatcher& matchers, const ScanChunk& chunk, UnsearchedLines& unsearched,
                         Take&& take)
{
    const PatternScan& scan = *matchers.scan;
    const qint64 count = chunk.lineCount();
    qint64 k = 0;
    qint64 position = 0;
    // Where candidates stand on more than one line in kDense, taking every start costs less than
    // finding each candidate's line in the index (measured: a hit on one line in five or six is
    // still found faster alone).
    constexpr qint64 kDense = 3;
    // The lines the needles stand on after which their cost is weighed, once a chunk.
    constexpr qint64 kWeighedAfter = 64;
    qint64 candidates = 0;
    qint64 hits = 0;
    bool weigh = !scan.exact && matchers.chunk;
    while (position < chunk.size) {
        int which = 0;
        const qint64 at = scan.needles->find(chunk.data, chunk.size, position, &which);
        if (at < 0)
            break;
        if (++candidates * kDense > count && !chunk.hasEveryStart())
            chunk.takeEveryStart();
        k = chunk.lineHolding(k, at);
        if (k >= count)
            break;
        const qint64 start = chunk.lineStart(k);
        const qint64 length = chunk.lineLength(k);
        if (scan.exact) {
            matchers.groups[0] = size_t(at - start);
            matchers.groups[1] = matchers.groups[0] + size_t(scan.needles->needle(which).size());
            take(k, start, length, matchers.groups.data());
        } else if (lineMatches(matchers, chunk, k, start, length, unsearched)) {
            take(k, start, length, matchers.line->ovector());
            ++hits;
        }
        ++k;
        if (weigh && candidates == kWeighedAfter) {
            weigh = false;
            if (chunkIsCheaper(matchers, candidates, hits, k)) {
                chunk.takeEveryStart();
                if (scan.scansWhole(chunk))
                    return k;
            }
        }
        position = chunk.lineStart(k);
    }
    return count;
}

// The lines from line k on up to line end (of the chunk) that hold a byte that is not UTF-8 from
// invalidAt on, each matched on its own: where a leading .* ties the chunk's match to the lines'
// starts, that match passes over a line whose match begins after such a byte. Moves invalidAt to
// the first such byte from line end on.
template <typename Take>
void forEachInvalidLine(ChunkMatcher& matchers, const ScanChunk& chunk, qint64 k, qint64 end,
                        qint64& invalidAt, UnsearchedLines& unsearched, Take&& take)
{
    const qint64* starts = chunk.everyStart();
    while (invalidAt >= 0 && invalidAt < starts[end]) {
        k = chunk.lineHolding(k, invalidAt);
        const qint64 start = starts[k];
        const qint64 length = LineIndex::textBytes(chunk.data + start, qsizetype(starts[k + 1] - start));
        if (lineMatches(matchers, chunk, k, start, length, unsearched))
            take(k, start, length, matchers.line->ovector());
        ++k;
        invalidAt = Utf8Check::firstInvalid(chunk.data, starts[k], chunk.size);
    }
}

// Whether a match over the chunk that began at or after start and ends at matchEnd is the match of
// the line of length bytes from start: without a lookaround PCRE2 tries the same starts in the same
// order and a path that needs the next line fails or ends past the line, but it tries no start with
// fewer bytes after it than its least match length, which the line alone may not have there.
inline bool chunkMatchIsTheLines(const PatternScan& scan, const Pcre2BytesMatcher& matcher, qint64 start,
                                 qint64 length, qint64 matchEnd)
{
    const qint64 left = start + length - matchEnd;
    return scan.chunkMatchIsLineMatch && left >= 0 &&
           (left >= scan.leastMatch || start + length - matcher.startChar() >= scan.leastMatch);
}

// Calls take(k, start, length, groups) for each line from line from on that the chunk matcher
// matches over the rest of the chunk at once (each candidate checked on its own line where its
// match may not be the line's). Every start must be taken. Returns the line from which the rest is
// to be matched line by line: where the match over the chunk failed (a limit reached over many
// lines), the line it failed at, whose own match tells it from those that match or not; the line
// count where it went to the end.
template <typename Take>
qint64 forEachChunkLine(ChunkMatcher& matchers, const ScanChunk& chunk, qint64 from,
                        UnsearchedLines& unsearched, Take&& take)
{
    const PatternScan& scan = *matchers.scan;
    const qint64 count = chunk.lineCount();
    Pcre2BytesMatcher& matcher = *matchers.chunk;
    // Where a pattern matches most lines this loop runs once a line: the match data and the groups
    // are reached without a call.
    const size_t* ovector = matcher.ovector();
    size_t* groups = matchers.groups.data();
    const size_t groupValues = matchers.groups.size();
    const qint64* starts = chunk.everyStart();
    const size_t size = size_t(chunk.size);
    size_t position = size_t(starts[from]);
    qint64 k = from;
    qint64 invalidAt =
        scan.chunk->untiedCode() ? Utf8Check::firstInvalid(chunk.data, starts[from], chunk.size) : -1;
    try {
        while (position < size && matcher.matchTied(chunk.data, size, position)) {
            // Most often the match lies on the line the search went on from.
            const qint64 at = qint64(ovector[0]);
            const qint64 hit = at >= starts[k + 1] ? chunk.lineHolding(k, at) : k;
            // Checked here, as most chunks hold no such byte and most matches come a line apart.
            if (invalidAt >= 0 && invalidAt < starts[hit])
                forEachInvalidLine(matchers, chunk, k, hit, invalidAt, unsearched, take);
            k = hit;
            if (k >= count)
                return count;
            if (invalidAt >= 0 && invalidAt < starts[k + 1])
                invalidAt = Utf8Check::firstInvalid(chunk.data, starts[k + 1], chunk.size);
            const qint64 start = starts[k];
            const qint64 next = starts[k + 1];
            const qint64 length = LineIndex::textBytes(chunk.data + start, qsizetype(next - start));
            if (chunkMatchIsTheLines(scan, matcher, start, length, qint64(ovector[1]))) {
                // The whole match alone, the most common: its offsets are always set.
                if (groupValues == 2) {
                    groups[0] = ovector[0] - size_t(start);
                    groups[1] = ovector[1] - size_t(start);
                } else {
                    for (size_t g = 0; g < groupValues; ++g)
                        groups[g] = ovector[g] == PCRE2_UNSET ? PCRE2_UNSET : ovector[g] - size_t(start);
                }
                take(k, start, length, groups);
            } else if (lineMatches(matchers, chunk, k, start, length, unsearched)) {
                take(k, start, length, matchers.line->ovector());
            }
            ++k;
            position = size_t(next);
        }
        forEachInvalidLine(matchers, chunk, k, count, invalidAt, unsearched, take);
        return count;
    } catch (const Pcre2MatchError&) {
        return k;
    }
}

// Calls take(k, start, length, groups) for each line from line from on that its own match matches.
template <typename Take>
void forEachLineAlone(ChunkMatcher& matchers, const ScanChunk& chunk, qint64 from,
                      UnsearchedLines& unsearched, Take&& take)
{
    for (qint64 k = from; k < chunk.lineCount(); ++k) {
        const qint64 start = chunk.lineStart(k);
        const qint64 length = chunk.lineLength(k);
        if (lineMatches(matchers, chunk, k, start, length, unsearched))
            take(k, start, length, matchers.line->ovector());
    }
}

enum class ChunkWay { Needles, Chunk, LineByLine };

// The way a chunk's lines are matched first, from the pattern and the chunk's bytes alone: where
// the needles stand, when the pattern has needles and PCRE2 cannot reach its match limit on any of
// the chunk's lines (on a line where it may, the line's own match decides, even without a needle);
// else over the whole chunk at once where there is a chunk matcher and no line is long; else line by
// line.
inline ChunkWay chunkWayOf(const ChunkMatcher& matchers, const ScanChunk& chunk)
{
    const PatternScan& scan = *matchers.scan;
    const MatchWays& ways = *matchers.ways;
    const auto shortcutsKeepEveryLine = [&] {
        // A line's text takes at most three bytes of UTF-8 for each character of the file's longest.
        if (ways.shortcutsKeep(chunk.size) || ways.shortcutsKeep(3 * chunk.index->getMaxLineLength()))
            return true;
        chunk.takeEveryStart();
        return ways.shortcutsKeep(chunk.longestLine());
    };
    if (scan.needles && shortcutsKeepEveryLine())
        return ChunkWay::Needles;
    chunk.takeEveryStart();
    return scan.scansWhole(chunk) ? ChunkWay::Chunk : ChunkWay::LineByLine;
}

// Calls take(k, start, length, groups) for each line k of the chunk that the matchers match, in
// order, start and length being the line's text in the chunk and groups the match's byte offsets
// in the line (chunkWayOf; the needles hand the rest of a chunk over to the chunk matcher where it
// is the cheaper way, and the chunk matcher hands the rest over to the lines' own matches where it
// fails). A line the match fails on counts as not matched and goes to unsearched.
template <typename Take>
void forEachMatchingLine(ChunkMatcher& matchers, const ScanChunk& chunk, UnsearchedLines& unsearched,
                         Take&& take)
{
    const qint64 count = chunk.lineCount();
    if (count <= 0)
        return;
    qint64 from = 0;
    switch (chunkWayOf(matchers, chunk)) {
    case ChunkWay::Needles:
        from = forEachNeedleLine(matchers, chunk, unsearched, take);
        if (from >= count)
            return;
        [[fallthrough]];
    case ChunkWay::Chunk:
        from = forEachChunkLine(matchers, chunk, from, unsearched, take);
        [[fallthrough]];
    case ChunkWay::LineByLine:
        forEachLineAlone(matchers, chunk, from, unsearched, take);
        return;
    }
}
