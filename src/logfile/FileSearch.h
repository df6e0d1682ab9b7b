#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/LineIndex.h"
#include "logfile/searchStats.h"

#include <QByteArray>

#include <QString>
#include <atomic>
#include <memory>
#include <vector>

// The in-process scan behind the buffer's searches: reads the file's bytes in chunks of lines,
// matches raw UTF-8 with PCRE2's 8-bit library and turns only hit lines into text. Each search
// is compiled once; a search that fails to compile or to match is reported to its target and
// dropped while the others go on.
class FileSearch
{
public:
    static constexpr qint64 kChunkLines = 5000;

    FileSearch(std::shared_ptr<const LineIndex> index, const std::atomic<qint64>& killFlag);
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // Compiles the pattern and the target's window nodes; false (and an error on the target)
    // when something does not compile.
    bool addSearch(FileSearchTarget* target, const QString& pattern);
    // Runs every added search over lines startLine..endLine (both included, clamped to the file).
    void run(qint64 startLine, qint64 endLine, searchStats* stats);
    // The first match error of search i, if any (a compile error is reported by addSearch).
    QString matchError(int search) const;
    int searchCount() const;

    // Whether a pattern may be searched over a whole chunk at once (MULTILINE) with every
    // candidate checked on its own line, without missing a line that matches on its own.
    static bool chunkScanIsSafe(const QString& pattern);
    // Whole number at the start of an argument text ("12x" is 12, "x" is 0).
    static qint64 leadingInteger(const QString& text);

    struct Search;
    // The bytes of a run of lines read at once, with the offset of each line in them.
    struct Chunk
    {
        qint64 firstLine = 0;
        qint64 baseOffset = 0;
        QByteArray bytes;
        std::vector<qint64> starts; // line k begins at starts[k]; starts.back() is the end

        qint64 lineCount() const { return qint64(starts.size()) - 1; }
        const char* lineData(qint64 k) const { return bytes.constData() + starts[size_t(k)]; }
        qint64 lineLength(qint64 k) const
        {
            qint64 begin = starts[size_t(k)];
            qint64 end = starts[size_t(k) + 1];
            if (end > begin && bytes[qsizetype(end - 1)] == '\n')
                --end;
            if (end > begin && bytes[qsizetype(end - 1)] == '\r')
                --end;
            return end - begin;
        }
    };

private:
    void scanChunk(Search& search, const Chunk& chunk, searchStats* stats);

    std::shared_ptr<const LineIndex> mIndex;
    const std::atomic<qint64>& mKill;
    std::vector<std::unique_ptr<Search>> mSearches;
};
