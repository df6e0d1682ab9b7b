#pragma once

#include "logfile/ChunkHits.h"
#include "logfile/ChunkMatcher.h"
#include "logfile/HitBlock.h"
#include "logfile/PatternScan.h"
#include "logfile/ScanChunk.h"
#include "logfile/WalkNode.h"
#include "platform/Pcre2Regex.h"
#include "platform/UnsearchedLines.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class FileSearchTarget;

// One search of a file scan: its target, its pattern as the scan runs it, its window nodes, and how
// its hits are handed over (gathered into blocks, with the extra lines after them).
class ScanSearch
{
public:
    FileSearchTarget* target = nullptr;
    QString pattern;
    QString replacement;
    PatternScan scan;
    MatchWays ways;
    std::shared_ptr<const Pcre2Regex> textRegex; // replacements, and groups of lines of invalid UTF-8
    int groupCount = 1;
    ChunkMatcher own;           // for the window walk, which runs on the calling thread
    std::function<bool()> stop; // the run's stop flags, asked inside a long match
    std::vector<WalkNode> nodes;
    bool windowed = false; // has a line or anchor window: every line goes through the walk
    // Anchor windows and no line window: the workers match the pattern and the anchors on every
    // line, and only the lines where one of them matched are walked (by the workers too, where
    // walksAhead).
    bool anchorsOnly = false;
    std::vector<size_t> anchorNodes; // indices into nodes
    // An anchor node's pattern did not compile: the file search ends where one is first needed.
    bool brokenAnchors = false;
    // Per anchor node, the search without windows whose pattern is its start or end pattern, or
    // -1: the lines that search matches in a chunk are the anchor's, with no scan of their own.
    std::vector<int> startSources;
    std::vector<int> endSources;
    // Whether the lines this search matches in a chunk are kept for such anchors.
    bool feedsAnchors = false;
    qint64 walkExtra = -1;  // the amount of the last extra-lines node
    qint64 fixedExtra = -1; // the extra-lines amount when no walk is needed
    qint64 extraRemaining = 0;
    qint64 extraNext = 0;
    bool failed = false;
    // The target reads every hit soon: the records are made while the chunk is at hand.
    bool records = false;
    QString failure;
    // The lines a match failed on, in every chunk so far; told to the target at the end of the run.
    UnsearchedLines unsearched;
    // The first replacement that failed in the chunk being handed over; it ends the pass there.
    ReplaceError chunkReplaceError;
    QString replaceFailure; // PCRE2's message for the replacement that ended the pass
    // While a chunk's hand-over may still be undone (a replacement may fail in it), its blocks wait
    // here.
    bool holding = false;
    std::vector<std::shared_ptr<const HitBlock>> held;
    // Few hits of consecutive chunks gather here before they go out as one block.
    std::shared_ptr<HitBlock> gathered;

    // Hands a block over; small ones gather first, so a rare hit does not cost a block of its own.
    void deliver(std::shared_ptr<const HitBlock> block);
    void flush();

    // Whether the workers walk the anchor windows ahead of the calling thread: nothing carries
    // from chunk to chunk but each window's state (no extra lines).
    bool walksAhead() const { return anchorsOnly && walkExtra <= 0; }
    // Whether the hits must be put in order with other records on the calling thread.
    bool ordered() const { return windowed || (replacement.isEmpty() && fixedExtra > 0); }

    ChunkMatcher makeMatchers() const { return ChunkMatcher::of(scan, ways, stop); }
    // A worker's match data; none for a search whose lines all go through the calling thread's walk.
    SearchMatchers makeWorkerMatchers() const;
    std::shared_ptr<HitBlock> newBlock(const std::shared_ptr<const LineIndex>& index,
                                       const ScanChunk& chunk) const
    {
        return std::make_shared<HitBlock>(index, chunk.firstLine, chunk.baseOffset, groupCount);
    }
    // Adds the hit on line k: its groups, or its replaced text.
    void addHit(HitBlock& block, const ScanChunk& chunk, qint64 k, const size_t* groups,
                ReplaceError& replaceError) const
    {
        const qint64 line = chunk.firstLine + k;
        const qint64 offset = chunk.baseOffset + chunk.lineStart(k);
        const qint64 length = chunk.lineLength(k);
        if (replacement.isEmpty()) {
            block.addMatched(line, offset, length, groups);
            return;
        }
        QString text = QString::fromUtf8(chunk.lineData(k), qsizetype(length));
        try {
            text = textRegex->substitute(text, replacement);
        } catch (const RegexException& e) {
            if (replaceError.isEmpty())
                replaceError = {e.message(), k};
        }
        block.addReplaced(line, offset, length, text);
    }
    // Adds the extra lines of earlier hits up to line k of the chunk.
    void emitExtrasThrough(const ScanChunk& chunk, qint64 k, HitBlock& block)
    {
        const qint64 lineNumber = chunk.firstLine + k;
        while (extraRemaining > 0 && extraNext <= lineNumber) {
            const qint64 e = extraNext - chunk.firstLine;
            const qint64 length = chunk.lineLength(e);
            block.addPlain(extraNext, chunk.baseOffset + chunk.lineStart(e), length);
            ++extraNext;
            --extraRemaining;
        }
    }
    // Adds a hit after the extra lines before it; a plain hit with an extra-lines amount starts
    // taking the following lines.
    void deliverHit(const ScanChunk& chunk, qint64 k, const size_t* groups, qint64 extraAmount,
                    HitBlock& block, ReplaceError& replaceError)
    {
        emitExtrasThrough(chunk, k, block);
        addHit(block, chunk, k, groups, replaceError);
        if (replacement.isEmpty() && extraAmount > 0) {
            extraRemaining = extraAmount;
            extraNext = chunk.firstLine + k + 1;
        }
    }
    // Makes the block's records while the chunk's bytes are at hand, where the target reads every
    // hit soon (records).
    void makeRecords(const HitBlock& block, const ScanChunk& chunk) const
    {
        if (records)
            block.makeRecords(chunk.checkedBytes, chunk.checkedBase, chunk.checkedSize, chunk.blockChecks());
    }
    // Hands over the block of a chunk's hits made on the calling thread: trimmed, with its records
    // made while the chunk's bytes are at hand, and the replacement's first failure kept.
    void deliverChunkBlock(std::shared_ptr<HitBlock> block, const ScanChunk& chunk,
                           const ReplaceError& replaceError);
    // Hands over what was gathered and keeps the message; the pass then ends with it.
    void fail(const QString& message);
    void reportUnsearched();
    void reportReplaceError(const ReplaceError& error);
    // The held blocks go out.
    void release();
};
