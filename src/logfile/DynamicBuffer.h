#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/LineIndex.h"
#include "logfile/PageBuffer.h"
#include "logfile/SearchDescriptor.h"
#include "logfile/searchStats.h"

#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The open log file: its line index, the page lines are served from and at most one prefetched
// neighbour page, the kill flag of the file searches and the searches over the file. Lines are
// 0-based. Published pages are never changed: a fill builds a new page and swaps it in, so a page
// the UI holds stays valid. The UI thread never waits for the page-loading lock as it reads lines.
class DynamicBuffer
{
public:
    static constexpr qint64 kDefaultPageSize = 20000;
    // The most lines a page holds, whatever size it is asked for: a larger page only costs memory.
    static constexpr qint64 kLargestPageSize = 10'000'000;
    static constexpr qint64 kThresholdInLines = 500;

    // Builds the index and the first page. pageSize 0 reads the page size from the preferences
    // at every use. Throws IOException when the file cannot be read or is not a regular file,
    // CancelledException when control's cancel flag stops the indexing.
    explicit DynamicBuffer(const QFileInfo& file, qint64 pageSize = 0,
                           const LineIndex::BuildControl& control = {});
    ~DynamicBuffer();
    DynamicBuffer(const DynamicBuffer&) = delete;
    DynamicBuffer& operator=(const DynamicBuffer&) = delete;

    void cleanUp();
    void clearBuffer();

    // Runs several searches in one call: "RP"/"RP PCRE2" through the line-search library first,
    // then every "PCRE2" search in one pass over lines startLine..endLine in chunks of 5000 lines,
    // under the line-window rules of each search's top-level nodes. patterns[i] is the text of
    // searches[i]. A failure ends the call and is thrown, each search keeping the hits it had then
    // and the searches not reached none: a missing search or library search pattern, the library
    // missing, a PCRE2 search that does not compile, a read that fails, a file written over; an
    // anchor window's pattern that does not compile or a replacement that fails on a hit, at the
    // first evaluation or hit that needs it. Only a pattern or a file that the library refuses is
    // told on that search alone, which gets no hits while the others go on. A kill flag set before
    // the call is honoured (the run's starter clears it).
    void doParallelSearch(qint64 startLine, qint64 endLine, const QStringList& patterns,
                          const QList<FileSearchTarget*>& searches, searchStats* stats);
    // One pattern over lines startLine..endLine, through the same scan. Throws RegexException for
    // a pattern that does not compile or a failed read. A line the match fails on (a match limit)
    // counts as not matched, and how many there were goes to errors ("3 lines could not be
    // searched: ..."); so does the message of a replacement that fails, which keeps the hit's text.
    // Stops early when cancel is set; linesDone, when given, counts the lines searched.
    SearchResults doSearch(qint64 startLine, qint64 endLine, const QString& pattern,
                           const QString& replacement, QStringList* errors = nullptr,
                           const std::atomic<bool>* cancel = nullptr,
                           std::atomic<qint64>* linesDone = nullptr);

    QFileInfo getFileName() const { return mFileItem; }
    // The lines a..b, both included, that exist; none when a lies past the end. Throws
    // NilObjectException after cleanUp.
    LineList getLines(qint64 a, qint64 b);
    qint64 getMaxFileLine() const { return mMaxFileLineNum; }
    qint64 getMaxLineLength() const;
    qint64 getMinFileLine() const { return mMinFileLineNum; }
    bool isLineWithinEndThreshold(qint64 line) const;
    bool isLineWithinStartThreshold(qint64 line) const;
    void loadAfterPageThread();
    void loadBeforePageThread();
    // Rebuilds the index of the same file and refills the first page; the prefetched page is
    // dropped. Throws IOException when the file cannot be read any more.
    void reloadFile(const LineIndex::BuildControl& control = {});
    // The two halves of reloadFile: the new index of the file, built without changing the buffer
    // (IOException, CancelledException), and the step that serves lines from it from then on.
    std::shared_ptr<LineIndex> buildReloadIndex(const LineIndex::BuildControl& control = {}) const;
    void installIndex(std::shared_ptr<LineIndex> index);
    // 1 asks the running searches to stop (the library's too), 0 lets the next one run.
    void setKillSearch(qint64 value);
    qint64 getKillSearch() const { return mKillSearch; }

    qint64 bufferSizeInLines() const;
    void setBufferSizeInLines(qint64 value) { mbufferSizeInLines = value; }
    qint64 bufferThresholdInLines() const { return kThresholdInLines; }

    // Where a buffer without a fixed page size reads it; unset, the preference mBufferSize.
    static void setPageSizeSource(std::function<qint64()> source);
    // Called with the message of every failed page read ("Issuing with scanning the file [s:e]...");
    // may run on any thread. The buffer never shows a dialog itself.
    void setReadErrorHandler(std::function<void(const QString&)> handler);
    QString lastReadError() const;
    // Where the line-search library lies; empty means the default frameworks folder.
    void setFrameworksDir(const QString& folder) { mFrameworksDir = folder; }

    std::shared_ptr<const PageBuffer> currentPage() const;
    std::shared_ptr<const PageBuffer> nextPage() const;
    std::shared_ptr<const LineIndex> lineIndex() const;
    // Holds the page-loading lock as a page fill does, for a caller that must keep fills out a while;
    // the UI thread is then served from the current page.
    [[nodiscard]] std::unique_lock<std::mutex> holdPageLoading()
    {
        return std::unique_lock(mPageLoadingMutex);
    }

private:
    LineList serveLocked(qint64 a, qint64 b);
    std::shared_ptr<PageBuffer> fillPage(const QString& name, qint64 first, qint64 end);
    void reportReadError(const QString& message);
    void publish(std::shared_ptr<const PageBuffer> current, std::shared_ptr<const PageBuffer> next);
    std::shared_ptr<const LineIndex> requireIndex() const;
    bool onUiThread() const;
    void searchExternal(FileSearchTarget& target, const QString& pattern,
                        const std::shared_ptr<const LineIndex>& index, searchStats* stats);

    qint64 mFixedPageSize = 0;
    qint64 mbufferSizeInLines = kDefaultPageSize;
    QString mFrameworksDir;
    QFileInfo mFileItem;

    std::atomic<qint64> mKillSearch{0};
    std::atomic<bool> mLoadingAfterBuffer{false};
    std::atomic<bool> mLoadingBeforeBuffer{false};
    // Written by a reload on a worker while the UI thread reads them.
    std::atomic<qint64> mMaxFileLineNum{0};
    std::atomic<qint64> mMaxLineLength{0};
    std::atomic<qint64> mMinFileLineNum{0};
    // Held by every page fill and by each whole request of a thread other than the UI thread.
    std::mutex mPageLoadingMutex;

    mutable QMutex mStateMutex; // guards the three pointers and the error text; never held for I/O
    std::shared_ptr<const LineIndex> mLineIndex;
    std::shared_ptr<const PageBuffer> mCurrentPage;
    std::shared_ptr<const PageBuffer> mNextPage;
    QString mLastReadError;
    std::function<void(const QString&)> mReadErrorHandler;
};
