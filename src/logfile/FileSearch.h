#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/LineIndex.h"
#include "logfile/ScanWays.h"
#include "logfile/searchStats.h"
#include "platform/PatternTokens.h"
#include "platform/UnsearchedLines.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ScanChunk;
class ScanSearch;
struct ChunkHits;
struct WalkNode;

// The in-process scan behind the buffer's searches: reads the file's bytes in chunks of lines into
// page-aligned memory, matches raw UTF-8 with PCRE2's 8-bit library on worker threads and hands
// each search the hits of a chunk as one block of offsets; no text is made for a hit. Where every
// match holds one of a few literal texts, those are looked for first and only the lines that hold
// one are matched (or none, where the pattern is just those texts). Each search is
// compiled once; a search that does not compile is not added, and a chunk that cannot be read ends
// the run, for every search. An anchor window's pattern that does not compile is told nowhere until
// an evaluation needs it, which ends the whole run there; so does a replacement that fails on a hit.
// A line a match fails on (PCRE2's match limit) counts
// as not matched: at the end of the run its target is told how many lines could not be searched and the
// first. Here the searches are kept and the run is driven; its pieces: the plan of a pattern's scan
// (PatternScan), the reading of a chunk (ChunkReader, ScanChunk), the match of a chunk's lines
// (ChunkMatcher), the hits of a chunk (ChunkHits), the window walks (WindowWalk) and one search's
// hand-over of its hits (ScanSearch).
class FileSearch
{
public:
    static constexpr qint64 kChunkLines = 5000;

    FileSearch(std::shared_ptr<const LineIndex> index, const std::atomic<qint64>& killFlag);
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // A second stop flag, read with the kill flag at every chunk.
    void setCancel(const std::atomic<bool>* cancel) { mCancel = cancel; }
    // Counts the lines searched so far, when set.
    void setProgress(std::atomic<qint64>* linesDone) { mProgress = linesDone; }

    // Compiles the pattern and the target's window nodes; throws (RegexException) when the
    // pattern does not compile, and the search is not added.
    void addSearch(FileSearchTarget* target, const QString& pattern);
    // Runs every added search over lines startLine..endLine (both included, clamped to the file).
    // A chunk that cannot be read throws IOException, each search keeping the hits of the chunks
    // before it.
    void run(qint64 startLine, qint64 endLine, searchStats* stats);
    // The read failure that ended the last run, if any.
    QString failure(int search) const;
    // PCRE2's message for the replacement of search i that ended the last run, if any.
    QString replaceFailure(int search) const;
    // The lines of the last run that search i could not be matched on.
    const UnsearchedLines& unsearched(int search) const;
    int searchCount() const;

    // Whether a pattern may be searched over a whole chunk at once (MULTILINE) with every
    // candidate checked on its own line, without missing a line that matches on its own.
    static bool chunkScanIsSafe(const QString& pattern);
    static bool chunkScanIsSafe(const PatternTokens& tokens);
    // Whole number at the start of an argument text ("12x" is 12, "x" is 0).
    static qint64 leadingInteger(const QString& text);

    // For tests (see ScanWays).
    using ScanWays = ::ScanWays;
    static void setScanWaysForTests(ScanWays ways) { ::setScanWaysForTests(ways); }
    static ScanWays scanWaysForTests() { return ::scanWaysForTests(); }

private:
    bool stopped() const;
    // Bytes of the file, read once, to tell its rare bytes from its common ones.
    const QByteArray& sample();
    // Compiles an anchor node's patterns; one that does not compile is kept as its message.
    void compileAnchors(WalkNode& walk, const std::function<bool()>& stop);
    // Where the pass ends inside a chunk: the line of the chunk, the search whose step fails there
    // and why.
    struct PassEnd
    {
        qint64 at = -1;
        size_t search = 0;
        QString message;

        // Keeps the failure that comes first: on an earlier line, or on the same line in an earlier
        // search; true when it is this one.
        bool take(qint64 line, size_t s, const QString& why);
    };
    // Where an anchor evaluation first needs a pattern that did not compile inside the chunk.
    void findAnchorFailure(const ScanChunk& chunk, const std::vector<ChunkHits>& found, PassEnd& end);
    // Hands over every search's lines of the chunk before the point where the pass ends and throws
    // NilObjectException.
    [[noreturn]] void endPassAt(const ScanChunk& chunk, const PassEnd& end, searchStats* stats);
    // Hands over each search's hits of the chunk, in the searches' order; false when no search is
    // left.
    bool handOver(const ScanChunk& chunk, std::vector<ChunkHits>& found, searchStats* stats);
    // The hand-over of a chunk in which a replacement may fail: the searches' hits are held until
    // every search is handed over, then go out, or, where a replacement failed, are dropped and
    // every search is put back as the chunk began, the failure taken into end.
    bool handOverHeld(const ScanChunk& chunk, std::vector<ChunkHits>& found, searchStats* stats,
                      PassEnd& end);

    std::shared_ptr<const LineIndex> mIndex;
    const std::atomic<qint64>& mKill;
    const std::atomic<bool>* mCancel = nullptr;
    std::atomic<qint64>* mProgress = nullptr;
    std::vector<std::unique_ptr<ScanSearch>> mSearches;
    QByteArray mSample;
    bool mSampled = false;
};
