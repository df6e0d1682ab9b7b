#include "logfile/DynamicBuffer.h"

#include "logfile/FileSearch.h"
#include "logfile/RipGrepEngine.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"
#include "platform/Pcre2Bytes.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

QMutex& pageSizeMutex()
{
    static QMutex mutex;
    return mutex;
}

std::function<qint64()>& pageSizeSource()
{
    static std::function<qint64()> source;
    return source;
}

// Collects the hits of the single-pattern search.
class CollectingTarget : public FileSearchTarget
{
public:
    explicit CollectingTarget(QString replacement) : mReplacement(std::move(replacement)) {}
    qint64 fileSearchType() const override { return PCRE2; }
    QString fileSearchReplacement() const override { return mReplacement; }
    QList<FileSearchNode*> fileSearchNodes() const override { return {}; }
    void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) override
    {
        results.append(std::move(hits));
    }
    void addFileSearchError(const QString& message) override { errors.append(message); }

    SearchResults results;
    QStringList errors;

private:
    QString mReplacement;
};

// Closes the anchor windows of every search when it goes out of scope, whatever happened.
class AnchorWindowCloser
{
public:
    explicit AnchorWindowCloser(const QList<FileSearchTarget*>& searches) : mSearches(searches)
    {
        closeAll();
    }
    ~AnchorWindowCloser() { closeAll(); }

private:
    void closeAll()
    {
        for (FileSearchTarget* search : mSearches) {
            if (!search)
                continue;
            try {
                for (FileSearchNode* node : search->fileSearchNodes())
                    if (node &&
                        node->fileSearchNodeType().compare(QLatin1String("anchw"), Qt::CaseInsensitive) == 0)
                        node->setFileSearchInAnchorWindow(false);
            } catch (...) {
                // A node that cannot be read has no window to close.
            }
        }
    }
    const QList<FileSearchTarget*>& mSearches;
};

// Tells every search that it has all its hits when it goes out of scope, whatever happened.
class SearchFinisher
{
public:
    explicit SearchFinisher(const QList<FileSearchTarget*>& searches) : mSearches(searches) {}
    ~SearchFinisher()
    {
        for (FileSearchTarget* search : mSearches) {
            if (!search)
                continue;
            try {
                search->fileSearchFinished();
            } catch (...) {
                // The hits are all there; a list that could not be trimmed keeps its reserve.
            }
        }
    }

private:
    const QList<FileSearchTarget*>& mSearches;
};

} // namespace

void DynamicBuffer::setPageSizeSource(std::function<qint64()> source)
{
    QMutexLocker lock(&pageSizeMutex());
    pageSizeSource() = std::move(source);
}

DynamicBuffer::DynamicBuffer(const QFileInfo& file, qint64 pageSize, const LineIndex::BuildControl& control)
    : mFixedPageSize(pageSize), mFileItem(file)
{
    auto index = std::make_shared<LineIndex>();
    index->setupLineIndex(file.filePath(), control);
    mMinFileLineNum = index->getMinFileLine();
    mMaxFileLineNum = index->getMaxFileLine();
    mMaxLineLength = index->getMaxLineLength();
    {
        QMutexLocker lock(&mStateMutex);
        mLineIndex = index;
    }
    std::lock_guard pageLock(mPageLoadingMutex);
    publish(fillPage(QStringLiteral("CurrentPage"), 0, bufferSizeInLines()), nullptr);
}

DynamicBuffer::~DynamicBuffer() = default;

qint64 DynamicBuffer::bufferSizeInLines() const
{
    if (mFixedPageSize > 0)
        return std::min(mFixedPageSize, kLargestPageSize);
    QMutexLocker lock(&pageSizeMutex());
    // Read anew at every use, so a changed preference applies to the next page. The preference is
    // stored as typed: no lines or fewer read pages of the default size.
    const qint64 size = pageSizeSource() ? pageSizeSource()() : kDefaultPageSize;
    return size > 0 ? std::min(size, kLargestPageSize) : kDefaultPageSize;
}

void DynamicBuffer::cleanUp()
{
    clearBuffer();
}

void DynamicBuffer::clearBuffer()
{
    QMutexLocker lock(&mStateMutex);
    // Pages and the index stay alive for whoever still holds them; the file closes with the last.
    mNextPage.reset();
    mCurrentPage.reset();
    mLineIndex.reset();
}

std::shared_ptr<const PageBuffer> DynamicBuffer::currentPage() const
{
    QMutexLocker lock(&mStateMutex);
    return mCurrentPage;
}

std::shared_ptr<const PageBuffer> DynamicBuffer::nextPage() const
{
    QMutexLocker lock(&mStateMutex);
    return mNextPage;
}

std::shared_ptr<const LineIndex> DynamicBuffer::lineIndex() const
{
    QMutexLocker lock(&mStateMutex);
    return mLineIndex;
}

std::shared_ptr<const LineIndex> DynamicBuffer::requireIndex() const
{
    auto index = lineIndex();
    if (!index)
        throw NilObjectException(QStringLiteral("DynamicBuffer -- the buffer has been cleaned up"));
    return index;
}

void DynamicBuffer::publish(std::shared_ptr<const PageBuffer> current, std::shared_ptr<const PageBuffer> next)
{
    QMutexLocker lock(&mStateMutex);
    mCurrentPage = std::move(current);
    mNextPage = std::move(next);
}

qint64 DynamicBuffer::getMaxLineLength() const
{
    auto index = lineIndex();
    return index ? index->getMaxLineLength() : mMaxLineLength.load();
}

void DynamicBuffer::setReadErrorHandler(std::function<void(const QString&)> handler)
{
    QMutexLocker lock(&mStateMutex);
    mReadErrorHandler = std::move(handler);
}

QString DynamicBuffer::lastReadError() const
{
    QMutexLocker lock(&mStateMutex);
    return mLastReadError;
}

void DynamicBuffer::reportReadError(const QString& message)
{
    std::function<void(const QString&)> handler;
    {
        QMutexLocker lock(&mStateMutex);
        mLastReadError = message;
        handler = mReadErrorHandler;
    }
    if (handler)
        handler(message);
}

std::shared_ptr<PageBuffer> DynamicBuffer::fillPage(const QString& name, qint64 first, qint64 end)
{
    auto index = requireIndex();
    auto page = std::make_shared<PageBuffer>(name);
    qint64 clampedFirst = first;
    qint64 clampedEnd = end;
    const QString error = index->populateBufferForLines(clampedFirst, clampedEnd, *page);
    page->bufferStartLine = first;
    page->bufferEndLine = end;
    page->bufferSizeInLines = end - first;
    if (!error.isEmpty())
        reportReadError(QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                            .arg(clampedFirst)
                            .arg(clampedEnd)
                            .arg(error));
    return page;
}

bool DynamicBuffer::onUiThread() const
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool DynamicBuffer::isLineWithinEndThreshold(qint64 line) const
{
    const qint64 size = bufferSizeInLines();
    auto page = currentPage();
    if (!page || mMaxFileLineNum < size)
        return false;
    const qint64 end = page->getEndLine();
    return end - kThresholdInLines < line && line < end;
}

bool DynamicBuffer::isLineWithinStartThreshold(qint64 line) const
{
    const qint64 size = bufferSizeInLines();
    auto page = currentPage();
    if (!page || mMaxFileLineNum < size || line < kThresholdInLines)
        return false;
    const qint64 start = page->getStartLine();
    return start < line && line < start + kThresholdInLines;
}

LineList DynamicBuffer::getLines(qint64 a, qint64 b)
{
    auto index = requireIndex();
    // Lines past the end are simply absent; a read would be clamped back to the last line.
    if (a > b || a >= index->getMaxFileLine())
        return {};
    if (b - a + 1 > bufferSizeInLines()) {
        // Longer than a page: read the whole range once, without disturbing the pages.
        qint64 first = a;
        qint64 end = b + 1;
        LineIndex::ReadResult read = index->readLines(first, end);
        if (!read.error.isEmpty() && mMaxFileLineNum > 0)
            reportReadError(QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                                .arg(first)
                                .arg(end)
                                .arg(read.error));
        return read.lines;
    }
    if (onUiThread()) {
        std::unique_lock lock(mPageLoadingMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            auto page = currentPage();
            return page ? page->getLines(a, b) : LineList();
        }
        return serveLocked(a, b);
    }
    std::lock_guard lock(mPageLoadingMutex);
    return serveLocked(a, b);
}

LineList DynamicBuffer::serveLocked(qint64 a, qint64 b)
{
    const qint64 size = bufferSizeInLines();
    auto current = currentPage();
    if (!current)
        throw NilObjectException(QStringLiteral("DynamicBuffer::getLines -- the buffer has been cleaned up"));
    if (current->areLinesInsideBuffer(a, b)) {
        if (isLineWithinEndThreshold(b) && !mLoadingAfterBuffer) {
            mLoadingAfterBuffer = true;
            const qint64 end = current->getEndLine();
            auto next = fillPage(QStringLiteral("NextPage-After"), end - kThresholdInLines,
                                 end + size - kThresholdInLines);
            publish(current, next);
            mLoadingAfterBuffer = false;
        }
        return current->getLines(a, b);
    }
    if (isLineWithinStartThreshold(a) && !mLoadingBeforeBuffer) {
        mLoadingBeforeBuffer = true;
        const qint64 start = current->getStartLine();
        auto next = fillPage(QStringLiteral("NextPage-Before"), start + kThresholdInLines - size,
                             start + kThresholdInLines);
        publish(current, next);
        mLoadingBeforeBuffer = false;
    }
    auto next = nextPage();
    if (next && next->areLinesInsideBuffer(a, b)) {
        publish(next, next);
        return next->getLines(a, b);
    }
    // Re-centre: half a page before the first line, a full page after it, so every line asked
    // for is served.
    auto page = fillPage(QStringLiteral("CurrentPage"), a - size / 2, a + size);
    publish(page, next);
    return page->getLines(a, b);
}

void DynamicBuffer::loadAfterPageThread()
{
    std::lock_guard lock(mPageLoadingMutex);
    auto current = currentPage();
    if (!current)
        throw NilObjectException(
            QStringLiteral("DynamicBuffer::loadAfterPageThread -- the buffer has been cleaned up"));
    const qint64 end = current->getEndLine();
    publish(current, fillPage(QStringLiteral("NextPage-After"), end - kThresholdInLines,
                              end + bufferSizeInLines() - kThresholdInLines));
    mLoadingAfterBuffer = false;
}

void DynamicBuffer::loadBeforePageThread()
{
    std::lock_guard lock(mPageLoadingMutex);
    auto current = currentPage();
    if (!current)
        throw NilObjectException(
            QStringLiteral("DynamicBuffer::loadBeforePageThread -- the buffer has been cleaned up"));
    const qint64 start = current->getStartLine();
    publish(current, fillPage(QStringLiteral("NextPage-Before"),
                              start + kThresholdInLines - bufferSizeInLines(), start + kThresholdInLines));
    mLoadingBeforeBuffer = false;
}

void DynamicBuffer::reloadFile(const LineIndex::BuildControl& control)
{
    installIndex(buildReloadIndex(control));
}

std::shared_ptr<LineIndex> DynamicBuffer::buildReloadIndex(const LineIndex::BuildControl& control) const
{
    auto old = requireIndex();
    auto index = std::make_shared<LineIndex>();
    index->setMaxLineLength(old->getMaxLineLength());
    index->setupLineIndex(mFileItem.filePath(), control);
    return index;
}

void DynamicBuffer::installIndex(std::shared_ptr<LineIndex> index)
{
    if (!index)
        throw NilObjectException(QStringLiteral("DynamicBuffer::installIndex -- no index"));
    std::lock_guard lock(mPageLoadingMutex);
    {
        QMutexLocker stateLock(&mStateMutex);
        mLineIndex = index;
    }
    mMinFileLineNum = index->getMinFileLine();
    mMaxFileLineNum = index->getMaxFileLine();
    mMaxLineLength = index->getMaxLineLength();
    // The prefetched page holds lines of the old contents: drop it.
    publish(fillPage(QStringLiteral("CurrentPage"), 0, bufferSizeInLines()), nullptr);
}

void DynamicBuffer::setKillSearch(qint64 value)
{
    // The library's searches read the same flag through their stop relay.
    mKillSearch = value;
}

SearchResults DynamicBuffer::doSearch(qint64 startLine, qint64 endLine, const QString& pattern,
                                      const QString& replacement, QStringList* errors,
                                      const std::atomic<bool>* cancel, std::atomic<qint64>* linesDone)
{
    auto index = requireIndex();
    CollectingTarget target(replacement);
    // The single search has a stop flag of its own: a run's kill flag does not stop it.
    const std::atomic<qint64> neverKilled{0};
    FileSearch search(index, neverKilled);
    search.setCancel(cancel);
    search.setProgress(linesDone);
    try {
        search.addSearch(&target, pattern);
    } catch (const RuntimeException& e) {
        throw RegexException(e.message());
    }
    if (startLine > endLine)
        return {};
    try {
        search.run(startLine, endLine, nullptr);
    } catch (const NilObjectException&) {
        // A replacement that fails ends this search like any other error: no hit is returned.
        if (!search.replaceFailure(0).isEmpty())
            throw RegexException(search.replaceFailure(0));
        throw;
    } catch (const IOException&) {
        if (!search.failure(0).isEmpty())
            throw RegexException(search.failure(0));
        throw;
    }
    // As in doParallelSearch: lines of the same lengths written over the file pass the scan.
    if (!(cancel && cancel->load()) && index->changeSinceIndexed() == LineIndex::Change::WrittenOver)
        throw RegexException(LineIndex::kWrittenOverMessage);
    if (errors)
        errors->append(target.errors);
    target.results.squeeze();
    return std::move(target.results);
}

void DynamicBuffer::searchExternal(FileSearchTarget& target, const QString& pattern,
                                   const std::shared_ptr<const LineIndex>& index, searchStats* stats)
{
    // The groups come from PCRE2 on each hit's bytes when its record is made, compiled as the
    // library and the file scan compile it: PCRE2's 16-bit code reads some lines otherwise
    // ((*ANY) and $ before a U+2028 ending the line, \C, U+FFFD for a byte that is not UTF-8). A
    // pattern it cannot take gives hits without groups.
    std::shared_ptr<const Pcre2Bytes> bytesRegex;
    try {
        bytesRegex = Pcre2Bytes::compile(pattern, 0, true);
    } catch (const RegexException&) {
    }
    RipGrepEngine engine(mFrameworksDir);
    // A hit of the indexed part that starts no indexed line was found in a text written over the
    // file in place: the line the index names there is another.
    std::atomic<bool> writtenOver{false};
    std::atomic<qint64> count{0};
    // The blocks of each part of the file, made on the library's thread that searched the part
    // while the hits are still in its cache; taken in file order once the search is done.
    std::mutex partsMutex;
    std::vector<std::vector<std::shared_ptr<HitBlock>>> blocks;
    const bool oneThread = scanWorkers() == 1;
    const auto consume = [&](size_t part, size_t parts, RipGrepEngine::HitSpan hits) {
        std::vector<std::shared_ptr<HitBlock>>* out = nullptr;
        {
            std::lock_guard lock(partsMutex);
            if (blocks.size() < parts)
                blocks.resize(parts);
            out = &blocks[part];
        }
        std::vector<std::shared_ptr<HitBlock>> made;
        count += qint64(hits.count);
        // Line numbers come from the index in one forward walk over the part's hits, a piece of
        // them at a time, each piece making its own blocks.
        LineIndex::Cursor lines(*index);
        constexpr size_t kPiece = 8192;
        for (size_t at = 0; at < hits.count; at += kPiece) {
            const RipGrepEngine::LineHit* piece = hits.hits + at;
            const qint64 end = qint64(std::min(kPiece, hits.count - at));
            const size_t firstBlock = made.size();
            HitBlock* block = nullptr;
            for (qint64 i = 0; i < end; ++i) {
                const RipGrepEngine::LineHit& hit = piece[i];
                qint64 start = 0;
                const qint64 line = lines.lineAtOffset(qint64(hit.offset), start);
                // Past the indexed part of a file that has grown since.
                if (line < 0)
                    continue;
                if (start != qint64(hit.offset)) {
                    writtenOver = true;
                    continue;
                }
                if (block && block->addRematchIfFits(line, qint64(hit.offset), qint64(hit.length)))
                    continue;
                made.push_back(
                    std::make_shared<HitBlock>(index, line, qint64(hit.offset), 0, bytesRegex));
                block = made.back().get();
                // The rest of the piece most likely joins it: room for them at once, mapped at
                // once where the library searches on one thread.
                block->reserve(end - i, 0, oneThread);
                block->addRematch(line, qint64(hit.offset), qint64(hit.length));
            }
            for (size_t b = firstBlock; b < made.size(); ++b)
                made[b]->squeeze();
        }
        *out = std::move(made);
    };
    // The library opens the file itself: it must read the file the index holds, not one that has
    // taken the name since, or its offsets would name lines of another text.
    RipGrepEngine::Unsearched unsearched;
    engine.findLinesEach(
        pattern, index->reopenPath(mFileItem.filePath()), target.fileSearchType() != FileSearchTarget::RP,
        [this] { return mKillSearch.load(std::memory_order_relaxed) == 1; }, consume, &unsearched);
    if (stats && stats->enabled)
        stats->incRgxOps(count);
    if (writtenOver)
        throw IOException(LineIndex::kWrittenOverMessage);
    for (auto& part : blocks)
        for (auto& block : part)
            target.appendFileSearchHits(std::move(block));
    if (unsearched.count > 0)
        target.addFileSearchError(UnsearchedLines(qint64(unsearched.count),
                                                  index->lineAtOffset(qint64(unsearched.firstOffset)),
                                                  unsearched.error)
                                      .message());
}

void DynamicBuffer::doParallelSearch(qint64 startLine, qint64 endLine, const QStringList& patterns,
                                     const QList<FileSearchTarget*>& searches, searchStats* stats)
{
    auto index = requireIndex();
    AnchorWindowCloser closer(searches);
    SearchFinisher finisher(searches);
    QList<qsizetype> inProcess;
    QList<qsizetype> external;
    for (qsizetype i = 0; i < searches.size(); ++i) {
        if (!searches[i])
            throw NilObjectException(QStringLiteral("The file search was given a missing search"));
        const bool pcre2 = searches[i]->fileSearchType() == FileSearchTarget::PCRE2;
        // The library is handed the text; the scan of a search without one has nothing to try.
        if (i >= patterns.size()) {
            if (pcre2)
                continue;
            throw OutOfBoundsException(
                QStringLiteral("The file search was given no pattern for search %1").arg(i + 1));
        }
        (pcre2 ? inProcess : external).append(i);
    }

    for (qsizetype i : external) {
        if (mKillSearch == 1)
            return;
        try {
            searchExternal(*searches[i], patterns[i], index, stats);
        } catch (const CancelledException&) {
            return;
        } catch (const RegexException& e) {
            // The library rejected the pattern or could not read the file: no hits for this search.
            searches[i]->addFileSearchError(e.message());
        }
    }

    if (!inProcess.isEmpty() && startLine <= endLine) {
        FileSearch search(index, mKillSearch);
        for (qsizetype i : inProcess)
            search.addSearch(searches[i], patterns[i]);
        search.run(startLine, endLine, stats);
    }
    if (mKillSearch == 1)
        return;
    // A file written over with lines of the same lengths passes every check of the searches: their
    // hits would be lines the index never read. (One cut short they tell themselves, and the
    // library's hits there are the file's lines as it is now.)
    if (index->changeSinceIndexed() == LineIndex::Change::WrittenOver)
        throw IOException(LineIndex::kWrittenOverMessage);
}
