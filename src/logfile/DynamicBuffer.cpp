#include "logfile/DynamicBuffer.h"

#include "logfile/FileSearch.h"
#include "logfile/RipGrepEngine.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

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
    void appendFileSearchResult(std::shared_ptr<SearchDescriptor> hit) override
    {
        results.append(std::move(hit));
    }
    void addFileSearchError(const QString& message) override { errors.append(message); }

    SearchResults results;
    QStringList errors;

private:
    QString mReplacement;
};

// Keeps a cancel flag of the caller's kind readable as the kill flag of the scan.
class KillBridge
{
public:
    explicit KillBridge(const std::atomic<bool>* cancel) : mCancel(cancel) {}
    std::atomic<qint64> flag{0};
    void poll()
    {
        if (mCancel && mCancel->load())
            flag = 1;
    }

private:
    const std::atomic<bool>* mCancel;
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
    : fileItem(file), mFixedPageSize(pageSize)
{
    auto index = std::make_shared<LineIndex>();
    index->setupLineIndex(file.filePath(), control);
    minFileLineNum = index->getMinFileLine();
    maxFileLineNum = index->getMaxFileLine();
    maxLineLength = index->getMaxLineLength();
    {
        QMutexLocker lock(&mStateMutex);
        mLineIndex = index;
    }
    std::lock_guard pageLock(nextPageLoadingMutex);
    publish(fillPage(QStringLiteral("CurrentPage"), 0, bufferSizeInLines()), nullptr);
}

DynamicBuffer::~DynamicBuffer() = default;

qint64 DynamicBuffer::bufferSizeInLines() const
{
    if (mFixedPageSize > 0)
        return mFixedPageSize;
    QMutexLocker lock(&pageSizeMutex());
    // Read anew at every use, so a changed preference applies to the next page.
    const qint64 size = pageSizeSource() ? pageSizeSource()() : kDefaultPageSize;
    return size > 0 ? size : kDefaultPageSize;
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
    return index ? index->getMaxLineLength() : maxLineLength.load();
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
    if (!page || maxFileLineNum < size)
        return false;
    const qint64 end = page->getEndLine();
    return end - bufferThresholdInLines < line && line < end;
}

bool DynamicBuffer::isLineWithinStartThreshold(qint64 line) const
{
    const qint64 size = bufferSizeInLines();
    auto page = currentPage();
    if (!page || maxFileLineNum < size || line < bufferThresholdInLines)
        return false;
    const qint64 start = page->getStartLine();
    return start < line && line < start + bufferThresholdInLines;
}

LineList DynamicBuffer::getLines(qint64 a, qint64 b)
{
    auto index = requireIndex();
    if (a > b)
        return {};
    if (b - a + 1 > bufferSizeInLines()) {
        // Longer than a page: read the whole range once, without disturbing the pages.
        qint64 first = a;
        qint64 end = b + 1;
        LineIndex::ReadResult read = index->readLines(first, end);
        if (!read.error.isEmpty() && maxFileLineNum > 0)
            reportReadError(QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                                .arg(first)
                                .arg(end)
                                .arg(read.error));
        return read.lines;
    }
    if (onUiThread()) {
        std::unique_lock lock(nextPageLoadingMutex, std::try_to_lock);
        if (!lock.owns_lock()) {
            auto page = currentPage();
            return page ? page->getLines(a, b) : LineList();
        }
        return serveLocked(a, b);
    }
    std::lock_guard lock(nextPageLoadingMutex);
    return serveLocked(a, b);
}

LineList DynamicBuffer::serveLocked(qint64 a, qint64 b)
{
    const qint64 size = bufferSizeInLines();
    auto current = currentPage();
    if (!current)
        throw NilObjectException(QStringLiteral("DynamicBuffer::getLines -- the buffer has been cleaned up"));
    if (current->areLinesInsideBuffer(a, b)) {
        if (isLineWithinEndThreshold(b) && !loadingAfterBuffer) {
            loadingAfterBuffer = true;
            const qint64 end = current->getEndLine();
            auto next = fillPage(QStringLiteral("NextPage-After"), end - bufferThresholdInLines,
                                 end + size - bufferThresholdInLines);
            publish(current, next);
            loadingAfterBuffer = false;
        }
        return current->getLines(a, b);
    }
    if (isLineWithinStartThreshold(a) && !loadingBeforeBuffer) {
        loadingBeforeBuffer = true;
        const qint64 start = current->getStartLine();
        auto next = fillPage(QStringLiteral("NextPage-Before"), start + bufferThresholdInLines - size,
                             start + bufferThresholdInLines);
        publish(current, next);
        loadingBeforeBuffer = false;
    }
    auto next = nextPage();
    if (next && next->areLinesInsideBuffer(a, b)) {
        publish(next, next);
        return next->getLines(a, b);
    }
    // Re-centre: half a page before the first line, a full page after it, so every line asked
    // for is served.
    loadingNewBuffer = true;
    auto page = fillPage(QStringLiteral("CurrentPage"), a - size / 2, a + size);
    publish(page, next);
    return page->getLines(a, b);
}

void DynamicBuffer::loadAfterPageThread()
{
    std::lock_guard lock(nextPageLoadingMutex);
    auto current = currentPage();
    if (!current)
        throw NilObjectException(
            QStringLiteral("DynamicBuffer::loadAfterPageThread -- the buffer has been cleaned up"));
    const qint64 end = current->getEndLine();
    publish(current, fillPage(QStringLiteral("NextPage-After"), end - bufferThresholdInLines,
                              end + bufferSizeInLines() - bufferThresholdInLines));
    loadingAfterBuffer = false;
}

void DynamicBuffer::loadBeforePageThread()
{
    std::lock_guard lock(nextPageLoadingMutex);
    auto current = currentPage();
    if (!current)
        throw NilObjectException(
            QStringLiteral("DynamicBuffer::loadBeforePageThread -- the buffer has been cleaned up"));
    const qint64 start = current->getStartLine();
    publish(current,
            fillPage(QStringLiteral("NextPage-Before"), start + bufferThresholdInLines - bufferSizeInLines(),
                     start + bufferThresholdInLines));
    loadingBeforeBuffer = false;
}

void DynamicBuffer::reloadFile(const LineIndex::BuildControl& control)
{
    auto old = requireIndex();
    auto index = std::make_shared<LineIndex>();
    index->setMaxLineLength(old->getMaxLineLength());
    index->setupLineIndex(fileItem.filePath(), control);
    std::lock_guard lock(nextPageLoadingMutex);
    {
        QMutexLocker stateLock(&mStateMutex);
        mLineIndex = index;
    }
    minFileLineNum = index->getMinFileLine();
    maxFileLineNum = index->getMaxFileLine();
    maxLineLength = index->getMaxLineLength();
    // The prefetched page holds lines of the old contents: drop it.
    publish(fillPage(QStringLiteral("CurrentPage"), 0, bufferSizeInLines()), nullptr);
}

void DynamicBuffer::setKillSearch(qint64 value)
{
    killSearch = value;
    if (value == 1 && mExternalSearchRunning)
        RipGrepEngine::cancelRunningSearch();
}

SearchResults DynamicBuffer::doSearch(qint64 startLine, qint64 endLine, const QString& pattern,
                                      const QString& replacement, QStringList* errors,
                                      const std::atomic<bool>* cancel)
{
    auto index = requireIndex();
    CollectingTarget target(replacement);
    KillBridge kill(cancel);
    FileSearch search(index, kill.flag);
    if (!search.addSearch(&target, pattern))
        throw RegexException(target.errors.value(0));
    if (startLine > endLine)
        return {};
    // Cancel is read between slices so the search can stop part way.
    constexpr qint64 kSlice = 20 * FileSearch::kChunkLines;
    for (qint64 first = startLine; first <= endLine; first += kSlice) {
        kill.poll();
        if (kill.flag == 1)
            break;
        search.run(first, std::min(endLine, first + kSlice - 1), nullptr);
        if (!search.matchError(0).isEmpty())
            throw RegexException(search.matchError(0));
    }
    if (errors)
        errors->append(target.errors);
    // The list's growth reserve would cost every hit half a slot more.
    target.results.squeeze();
    return std::move(target.results);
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
            continue;
        if (i >= patterns.size()) {
            searches[i]->addFileSearchError(QStringLiteral("The search has no pattern"));
            continue;
        }
        (searches[i]->fileSearchType() == FileSearchTarget::PCRE2 ? inProcess : external).append(i);
    }

    const bool counting = stats && stats->enabled;
    for (qsizetype i : external) {
        if (killSearch == 1)
            return;
        FileSearchTarget* target = searches[i];
        const QString& pattern = patterns[i];
        QList<RipGrepSearchResult> lines;
        try {
            RipGrepEngine engine(mFrameworksDir);
            mExternalSearchRunning = true;
            lines = engine.doSearch(pattern, fileItem.filePath(),
                                    target->fileSearchType() != FileSearchTarget::RP,
                                    [&index](qint64 offset) { return index->lineAtOffset(offset) + 1; });
            mExternalSearchRunning = false;
        } catch (const CancelledException&) {
            mExternalSearchRunning = false;
            return;
        } catch (const RuntimeException& e) {
            mExternalSearchRunning = false;
            target->addFileSearchError(e.message());
            continue;
        }
        // The groups come from PCRE2 on the returned text; a pattern it cannot take gives hits
        // without groups. The records are built on the scan workers and handed over in order.
        std::shared_ptr<const Pcre2Regex> regex;
        try {
            regex = Pcre2Regex::compile(pattern, 0, true);
        } catch (const RegexException&) {
        }
        std::vector<std::shared_ptr<SearchDescriptor>> hits(size_t(lines.size()));
        const int workers = lines.size() >= 4096 ? scanWorkers() : 1;
        parallelFor(lines.size(), workers, [&](qint64 from, qint64 to, int) {
            std::unique_ptr<Pcre2Matcher> matcher = regex ? std::make_unique<Pcre2Matcher>(regex) : nullptr;
            for (qint64 hitIndex = from; hitIndex < to; ++hitIndex) {
                RipGrepSearchResult& found = lines[qsizetype(hitIndex)];
                const qint64 lineNumber = found.lineNumber - 1;
                const qint64 position = std::max<qint64>(index->lineStart(lineNumber), 0);
                std::optional<MatchGroups> groups;
                if (matcher) {
                    try {
                        if (matcher->match(found.lineContent))
                            groups = matcher->groups();
                    } catch (const RegexException&) {
                    }
                }
                auto hit = SearchDescriptor::makeHit(lineNumber, position, std::move(found.lineContent),
                                                     groups ? &*groups : nullptr);
                hits[size_t(hitIndex)] = std::move(hit);
            }
        });
        if (counting)
            stats->incRgxOps(qint64(hits.size()));
        for (auto& hit : hits)
            target->appendFileSearchResult(std::move(hit));
    }

    if (inProcess.isEmpty() || startLine > endLine)
        return;
    FileSearch search(index, killSearch);
    for (qsizetype i : inProcess)
        search.addSearch(searches[i], patterns[i]);
    search.run(startLine, endLine, stats);
}
