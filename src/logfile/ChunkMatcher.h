#pragma once

#include "logfile/HitBlock.h"
#include "logfile/LineIndex.h"
#include "logfile/PatternScan.h"
#include "logfile/ScanChunk.h"
#include "platform/LiteralScan.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"
#include "platform/TextBuffers.h"
#include "platform/UnsearchedLines.h"
#include "platform/Utf8Check.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The match data one thread uses for one pattern, and the match of a chunk's lines with it: the hot
// loops of the scan, kept in this header so that each is inlined with what it hands its hits to.
struct ChunkMatcher
{
    const PatternScan* scan = nullptr;
    std::unique_ptr<Pcre2BytesMatcher> line;
    std::unique_ptr<Pcre2BytesMatcher> chunk;
    // Which of the needles and the chunk matcher scans the next chunk, where the pattern has both:
    // the cheaper per byte of the last chunks each scanned, each tried again now and then. Where
    // needles stand in many lines that do not match, each costs a line match the chunk matcher
    // does not need; where they are rare, the needles are far cheaper.
    double needlesCost = 0;
    double chunkCost = 0;
    qint64 chunksScanned = 0;
    // The groups of a hit, in bytes of its line, where they come from elsewhere than the line
    // matcher.
    std::vector<size_t> groups;

    static ChunkMatcher of(const PatternScan& scan, const std::function<bool()>& stop);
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
// puts the line among the unsearched.
inline bool lineMatches(ChunkMatcher& matchers, const ScanChunk& chunk, qint64 k, qint64 start, qint64 length,
                        UnsearchedLines& unsearched)
{
    const char* data = chunk.data + start;
    qint64 bound = length;
    for (const PatternScan::Ending& ending : matchers.scan->endings) {
        const qint64 end = endOfLast(data, length, ending.text, ending.rare);
        if (end < 0)
            return false;
        bound = std::min(bound, end + ending.after);
    }
    length = std::min(length, bound + matchers.scan->leastMatch);
    try {
        // Reading the line for bytes beyond ASCII costs less than the ASCII form's match gains.
        const bool ascii = matchers.scan->asciiLines && TextBuffers::isAscii(data, length);
        return matchers.line->match(data, size_t(length), 0, 0, ascii);
    } catch (const Pcre2MatchError& e) {
        unsearched.add(chunk.firstLine + k, e.message());
        return false;
    }
}

// Calls take(k, start, length, groups) for the lines of the chunk where a needle stands and the
// pattern matches, start and length being the line's text in the chunk.
template <typename Take>
void forEachNeedleLine(ChunkMatcher& matchers, const ScanChunk& chunk, UnsearchedLines& unsearched,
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
    qint64 candidates = 0;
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
        }
        ++k;
        position = chunk.lineStart(k);
    }
}

// Calls take(k, start, length, groups) for each line k of the chunk that the matchers match, in
// order, start and length being the line's text in the chunk and groups the match's byte offsets
// in the line: where a needle stands when the pattern has needles, else over the whole chunk at
// once where there is a chunk matcher (each candidate checked on its own line), else line by line.
// A line the match fails on counts as not matched and goes to unsearched.
template <typename Take>
void forEachMatchingLine(ChunkMatcher& matchers, const ScanChunk& chunk, UnsearchedLines& unsearched,
                         Take&& take)
{
    const qint64 count = chunk.lineCount();
    if (count <= 0)
        return;
    const PatternScan& scan = *matchers.scan;
    const bool choosing = scan.needles && !scan.exact && matchers.chunk;
    if (scan.needles && !choosing) {
        forEachNeedleLine(matchers, chunk, unsearched, take);
        return;
    }
    // Each way below takes what it needs of the lines' starts on the clock, so that the two are
    // weighed on all they cost: the needles only where their candidates stand close together, the
    // chunk and the line by line walks every one.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    const auto cost = [&] {
        return double((Clock::now() - began).count()) / double(std::max<qint64>(chunk.size, 1));
    };
    // The first two chunks try each way; then the way not taken is tried again now and then: the
    // needles one chunk in kRetryEvery, since where their candidates thin out (a log whose first
    // hours alone hold the text) they become far cheaper at once; the chunk matcher one chunk in
    // kRetryEvery times as many as it cost times the needles (up to kMostSeldom), so that its
    // tries cost about one chunk in kRetryEvery of the way taken (a leading .* makes it read every
    // line of a chunk twice, where the needles read a few).
    constexpr qint64 kRetryEvery = 16;
    constexpr double kMostSeldom = 16;
    const qint64 turn = matchers.chunksScanned++;
    const bool needlesCheaper = matchers.needlesCost <= matchers.chunkCost;
    const double dearer = std::max(matchers.needlesCost, matchers.chunkCost);
    const double cheaper = std::max(std::min(matchers.needlesCost, matchers.chunkCost), dearer / kMostSeldom);
    const qint64 retryEvery =
        needlesCheaper ? kRetryEvery * qint64(cheaper > 0 ? dearer / cheaper : 1) : kRetryEvery;
    if (choosing && (turn == 0 || (turn > 1 && (turn % retryEvery == 0) != needlesCheaper))) {
        forEachNeedleLine(matchers, chunk, unsearched, take);
        matchers.needlesCost = cost();
        return;
    }
    chunk.takeEveryStart();
    struct Measure
    {
        ChunkMatcher& matchers;
        bool choosing;
        const decltype(cost)& measured;
        ~Measure()
        {
            if (choosing)
                matchers.chunkCost = measured();
        }
    } measure{matchers, choosing, cost};
    qint64 k = 0;
    if (scan.scansWhole(chunk)) {
        Pcre2BytesMatcher& matcher = *matchers.chunk;
        // Where a pattern matches most lines this loop runs once a line: the match data and the
        // groups are reached without a call.
        const size_t* ovector = matcher.ovector();
        size_t* groups = matchers.groups.data();
        const size_t groupValues = matchers.groups.size();
        const qint64* starts = chunk.everyStart();
        const size_t size = size_t(chunk.size);
        size_t position = 0;
        // Where a leading .* ties the chunk's match to the lines' starts, it passes over a line
        // whose match begins after a byte that is not UTF-8: such lines are matched on their own.
        qint64 invalidAt = scan.chunk->untiedCode() ? Utf8Check::firstInvalid(chunk.data, 0, chunk.size) : -1;
        const auto matchInvalidLinesBefore = [&](qint64 end) {
            while (invalidAt >= 0 && invalidAt < starts[end]) {
                k = chunk.lineHolding(k, invalidAt);
                const qint64 start = starts[k];
                const qint64 length =
                    LineIndex::textBytes(chunk.data + start, qsizetype(starts[k + 1] - start));
                if (lineMatches(matchers, chunk, k, start, length, unsearched))
                    take(k, start, length, matchers.line->ovector());
                ++k;
                invalidAt = Utf8Check::firstInvalid(chunk.data, starts[k], chunk.size);
            }
        };
        try {
            while (position < size && matcher.matchTied(chunk.data, size, position)) {
                // Most often the match lies on the line the search went on from.
                const qint64 at = qint64(ovector[0]);
                const qint64 hit = at >= starts[k + 1] ? chunk.lineHolding(k, at) : k;
                matchInvalidLinesBefore(hit);
                k = hit;
                if (k >= count)
                    return;
                if (invalidAt >= 0 && invalidAt < starts[k + 1])
                    invalidAt = Utf8Check::firstInvalid(chunk.data, starts[k + 1], chunk.size);
                const qint64 start = starts[k];
                const qint64 next = starts[k + 1];
                const qint64 length = LineIndex::textBytes(chunk.data + start, qsizetype(next - start));
                // A match began by its end: most leave that many bytes after it and ask no more.
                const qint64 left = start + length - qint64(ovector[1]);
                if (scan.chunkMatchIsLineMatch && left >= 0 &&
                    (left >= scan.leastMatch || start + length - matcher.startChar() >= scan.leastMatch)) {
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
            matchInvalidLinesBefore(count);
            return;
        } catch (const Pcre2MatchError&) {
            // A limit reached over the whole chunk: the rest goes line by line, which tells the
            // lines that fail on their own from those that match or not.
        }
    }
    for (; k < count; ++k) {
        const qint64 start = chunk.lineStart(k);
        const qint64 length = chunk.lineLength(k);
        if (lineMatches(matchers, chunk, k, start, length, unsearched))
            take(k, start, length, matchers.line->ovector());
    }
}
