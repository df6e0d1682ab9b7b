#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/LineIndex.h"
#include "logfile/searchStats.h"
#include "platform/PatternTokens.h"
#include "platform/UnsearchedLines.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// The in-process scan behind the buffer's searches: reads the file's bytes in chunks of lines into
// page-aligned memory, matches raw UTF-8 with PCRE2's 8-bit library on worker threads and hands
// each search the hits of a chunk as one block of offsets; no text is made for a hit. Where every
// match holds one of a few literal texts, those are looked for first and only the lines that hold
// one are matched (or none, where the pattern is just those texts). Each search is
// compiled once; a search that fails to compile or to read is reported to its target and dropped
// while the others go on. A line a match fails on (PCRE2's match limit) counts as not matched: at
// the end of the run its target is told how many lines could not be searched and the first.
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

    // Compiles the pattern and the target's window nodes; false (and an error on the target)
    // when something does not compile.
    bool addSearch(FileSearchTarget* target, const QString& pattern);
    // Runs every added search over lines startLine..endLine (both included, clamped to the file).
    void run(qint64 startLine, qint64 endLine, searchStats* stats);
    // The failure that ended search i (a read error), if any; a compile error is reported by
    // addSearch.
    QString failure(int search) const;
    // The lines of the last run that search i could not be matched on.
    const UnsearchedLines& unsearched(int search) const;
    int searchCount() const;

    // Whether a pattern may be searched over a whole chunk at once (MULTILINE) with every
    // candidate checked on its own line, without missing a line that matches on its own.
    static bool chunkScanIsSafe(const QString& pattern);
    static bool chunkScanIsSafe(const PatternTokens& tokens);
    // Whole number at the start of an argument text ("12x" is 12, "x" is 0).
    static qint64 leadingInteger(const QString& text);

    // For tests, which show that every way of the scan gives the same hits: the ways the patterns
    // compiled from now on may take (needles, a whole chunk at once, every line on its own).
    enum class ScanWays { Any, NeedlesOrLines, ChunkOrLines, LineByLine };
    static void setScanWaysForTests(ScanWays ways);
    static ScanWays scanWaysForTests();

    struct Search;
    // The bytes of a run of lines read at once. A search that only looks at the lines around its
    // candidates finds them in the index as it goes (lineHolding); a walk over every line takes
    // every start first (takeEveryStart), which also checks that each line still starts after a
    // line feed.
    struct Chunk
    {
        qint64 firstLine = 0;
        qint64 baseOffset = 0;
        const char* data = nullptr;
        qint64 size = 0;
        qint64 count = 0;
        const LineIndex* index = nullptr;

        qint64 lineCount() const { return count; }
        // Where line k begins in data; lineStart(count) is the end.
        qint64 lineStart(qint64 k) const
        {
            if (!starts.empty())
                return starts[size_t(k)];
            if (k == held.k)
                return held.start;
            if (k == held.k + 1)
                return held.stop;
            return k >= count ? size : index->lineStart(firstLine + k) - baseOffset;
        }
        const char* lineData(qint64 k) const { return data + lineStart(k); }
        qint64 lineLength(qint64 k) const
        {
            const qint64 start = lineStart(k);
            return LineIndex::textBytes(data + start, qsizetype(lineStart(k + 1) - start));
        }
        // The line that holds byte at, at line k or after it (count when at lies past the end).
        qint64 lineHolding(qint64 k, qint64 at) const;
        bool hasEveryStart() const { return !starts.empty(); }
        // Every line's start and the end, once taken: everyStart()[k] is lineStart(k).
        const qint64* everyStart() const { return starts.data(); }
        // The longest line's bytes, line end included; known once every start is taken.
        qint64 longestLine() const { return longest; }
        // Takes the start of every line; false when the file was written over since it was indexed.
        bool takeEveryStart() const;
        // Whether a line looked at no longer starts or ends at a line feed: the file was written
        // over in place since it was indexed.
        bool writtenOver() const { return wrong; }
        void clear();

    private:
        mutable std::vector<qint64> starts; // every line's start and the end, once taken
        mutable qint64 longest = 0;
        struct Held
        {
            qint64 k = -2;
            qint64 start = 0;
            qint64 stop = 0;
        };
        mutable Held held; // the line lineHolding found last
        mutable std::optional<LineIndex::Cursor> cursor;
        mutable bool wrong = false;
    };

private:
    bool stopped() const;
    // Bytes of the file, read once, to tell its rare bytes from its common ones.
    const QByteArray& sample();

    std::shared_ptr<const LineIndex> mIndex;
    const std::atomic<qint64>& mKill;
    const std::atomic<bool>* mCancel = nullptr;
    std::atomic<qint64>* mProgress = nullptr;
    std::vector<std::unique_ptr<Search>> mSearches;
    QByteArray mSample;
    bool mSampled = false;
};
