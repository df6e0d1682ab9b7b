#include "logfile/FileSearch.h"

#include "logfile/ChunkHits.h"
#include "logfile/ChunkMatcher.h"
#include "logfile/ChunkReader.h"
#include "logfile/HitBlock.h"
#include "logfile/PatternScan.h"
#include "logfile/ScanChunk.h"
#include "logfile/ScanSearch.h"
#include "logfile/WindowWalk.h"
#include "platform/MappedFile.h"
#include "platform/ParallelFor.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"
#include "platform/UnsearchedLines.h"

#include <QScopeGuard>
#include <algorithm>
#include <limits>

namespace {

// The first pass over a chunk on a worker: the hits of a search without windows, made into a block
// there where no other record is put in order with them.
void findUnwindowedHits(const ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                        SearchMatchers& matchers, const ScanChunk& chunk, ChunkHits& found)
{
    if (!search.ordered() && search.replacement.isEmpty()) {
        found.block = matchedBlock(search, index, matchers, chunk, found);
    } else {
        findHits(search, matchers.pattern, chunk, found);
        if (!search.ordered())
            found.block = blockOf(search, index, chunk, found);
    }
    if (found.block)
        search.makeRecords(*found.block, chunk);
    if (search.feedsAnchors)
        keepLines(search, chunk, found);
}

// The second pass: the lines of search s, of anchor windows alone, where its pattern and its
// anchors match (an anchor's may be those a search of the first pass matched), and its walk where
// nothing but the windows carries from chunk to chunk.
void findAnchorWindowLines(const ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                           SearchMatchers& matchers, const ScanChunk& chunk, std::vector<ChunkHits>& found,
                           size_t s)
{
    findWindowLines(search, matchers, chunk, found, found[s]);
    if (!found[s].walkFailed && search.walksAhead())
        walkAhead(search, index, chunk, found[s]);
}

// The block of a chunk's hits found on a worker and the extra lines after them, put in order on the
// calling thread.
std::shared_ptr<HitBlock> orderedBlock(ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                                       const ScanChunk& chunk, ChunkHits& found)
{
    auto block = search.newBlock(index, chunk);
    for (const ChunkHits::Hit& hit : found.hits)
        search.deliverHit(chunk, hit.k, found.groups.data() + hit.groups, search.fixedExtra, *block,
                          found.replaceError);
    search.emitExtrasThrough(chunk, chunk.lineCount() - 1, *block);
    return block;
}

// Hands over a chunk's hits of a search without windows, in line order on the calling thread.
void handOverUnwindowed(ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                        const ScanChunk& chunk, ChunkHits& found, searchStats* stats)
{
    if (search.ordered()) {
        search.deliverChunkBlock(orderedBlock(search, index, chunk, found), chunk, found.replaceError);
    } else {
        search.deliver(std::move(found.block));
        search.reportReplaceError(found.replaceError);
    }
    search.unsearched.add(found.unsearched);
    if (stats && stats->enabled)
        stats->incRgxOps(chunk.lineCount());
}

// Hands over a chunk's hits of a search with windows, walking them in line order on the calling
// thread where the workers did not.
void handOverWindowed(ScanSearch& search, const std::shared_ptr<const LineIndex>& index,
                      const ScanChunk& chunk, ChunkHits& found, searchStats* stats)
{
    if (found.walked)
        deliverWalked(search, chunk, found, stats);
    else if (search.anchorsOnly && !found.walkFailed)
        walkMatchedLines(search, index, chunk, found, stats);
    else
        walkEveryLine(search, index, chunk, stats);
}

} // namespace

FileSearch::FileSearch(std::shared_ptr<const LineIndex> index, const std::atomic<qint64>& killFlag)
    : mIndex(std::move(index)), mKill(killFlag)
{
}

FileSearch::~FileSearch() = default;

int FileSearch::searchCount() const
{
    return int(mSearches.size());
}

QString FileSearch::failure(int search) const
{
    return mSearches[size_t(search)]->failure;
}

QString FileSearch::replaceFailure(int search) const
{
    return mSearches[size_t(search)]->replaceFailure;
}

const UnsearchedLines& FileSearch::unsearched(int search) const
{
    return mSearches[size_t(search)]->unsearched;
}

const QByteArray& FileSearch::sample()
{
    // The file's first bytes stand for the rest: where its lines are alike, so are their bytes.
    constexpr qint64 kSampleBytes = 64 * 1024;
    if (!mSampled) {
        mSampled = true;
        mSample.resize(qsizetype(std::min(kSampleBytes, mIndex->fileSize())));
        const qint64 got = mIndex->readInto(0, mSample.size(), mSample.data());
        mSample.resize(qsizetype(std::max<qint64>(got, 0)));
    }
    return mSample;
}

bool FileSearch::stopped() const
{
    return mKill.load(std::memory_order_relaxed) == 1 ||
           (mCancel && mCancel->load(std::memory_order_relaxed));
}

qint64 FileSearch::leadingInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')))
        negative = trimmed[i++] == QLatin1Char('-');
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < trimmed.size() && trimmed[i].isDigit() && trimmed[i].unicode() < 128; ++i) {
        // Digits past 64 bits keep the largest amount: a window or count that large reaches the end.
        const int digit = trimmed[i].unicode() - '0';
        value = value > (kMost - digit) / 10 ? kMost : value * 10 + digit;
    }
    return negative ? -value : value;
}

bool FileSearch::chunkScanIsSafe(const QString& pattern)
{
    return PatternScan::chunkScanIsSafe(PatternTokens(pattern));
}

bool FileSearch::chunkScanIsSafe(const PatternTokens& tokens)
{
    return PatternScan::chunkScanIsSafe(tokens);
}

void FileSearch::compileAnchors(WalkNode& walk, const std::function<bool()>& stop)
{
    const QString start = walk.node->anchorStartPattern();
    const QString end = walk.node->anchorEndPattern();
    walk.startText = start;
    walk.endText = end;
    // Nothing is told here: the message, which names the pattern (a search may hold several, in
    // several searches), ends the file search where an evaluation first needs the pattern.
    const auto failure = [](const RegexException& e, const char* which, const QString& text) {
        return QStringLiteral("Anchor window pattern does not compile: %1 of the %2 pattern %3")
            .arg(e.message(), QLatin1String(which), text);
    };
    try {
        walk.start = PatternScan::of(start, true, sample());
        walk.startWays = MatchWays::of(walk.start, sample());
    } catch (const RegexException& e) {
        walk.startFailure = failure(e, "start", start);
        return;
    }
    walk.startAnchor = std::make_unique<Pcre2BytesMatcher>(walk.start.line);
    walk.startAnchor->setStop(stop);
    if (end.isEmpty())
        return;
    try {
        walk.end = PatternScan::of(end, true, sample());
        walk.endWays = MatchWays::of(walk.end, sample());
    } catch (const RegexException& e) {
        walk.endFailure = failure(e, "end", end);
        return;
    }
    walk.endAnchor = std::make_unique<Pcre2BytesMatcher>(walk.end.line);
    walk.endAnchor->setStop(stop);
}

void FileSearch::addSearch(FileSearchTarget* target, const QString& pattern)
{
    auto search = std::make_unique<ScanSearch>();
    search->target = target;
    search->pattern = pattern;
    search->stop = [this] { return stopped(); };
    search->records = target->fileSearchRecordsHits();
    search->replacement = target->fileSearchReplacement();
    search->textRegex = Pcre2Regex::compile(pattern, 0, true);

    for (FileSearchNode* node : target->fileSearchNodes()) {
        WalkNode walk;
        walk.node = node;
        const QString type = node ? node->fileSearchNodeType().toLower() : QString();
        if (type == QLatin1String("linew")) {
            walk.kind = NodeKind::LineWindow;
            walk.first = leadingInteger(node->fileSearchAmount());
            walk.last = leadingInteger(node->fileSearchInputBase());
            search->windowed = true;
        } else if (type == QLatin1String("linep")) {
            walk.kind = NodeKind::ExtraLines;
            walk.amount = leadingInteger(node->fileSearchAmount());
            search->fixedExtra = walk.amount;
        } else if (type == QLatin1String("anchw")) {
            walk.kind = NodeKind::AnchorWindow;
        }
        search->nodes.push_back(std::move(walk));
    }
    // Each child from an anchor node on evaluates it again, up to the next anchor node or the
    // first line window node.
    qint64 anchor = -1;
    bool lineWindows = false;
    for (size_t n = 0; n < search->nodes.size(); ++n) {
        const WalkNode& walk = search->nodes[n];
        if (walk.kind == NodeKind::AnchorWindow)
            anchor = qint64(n);
        lineWindows = lineWindows || walk.kind == NodeKind::LineWindow;
        if (!lineWindows && anchor >= 0)
            ++search->nodes[size_t(anchor)].evaluations;
        if (walk.kind == NodeKind::ExtraLines)
            search->walkExtra = walk.amount;
    }
    for (size_t n = 0; n < search->nodes.size(); ++n) {
        WalkNode& walk = search->nodes[n];
        if (walk.kind != NodeKind::AnchorWindow)
            continue;
        if (walk.evaluations == 0) {
            walk.kind = NodeKind::Other;
            continue;
        }
        compileAnchors(walk, search->stop);
        search->brokenAnchors = search->brokenAnchors || walk.broken();
        search->windowed = true;
        search->anchorNodes.push_back(n);
    }
    search->anchorsOnly = search->windowed && !lineWindows;
    search->scan = PatternScan::of(pattern, !search->windowed || search->anchorsOnly, sample());
    search->ways = MatchWays::of(search->scan, sample());
    search->groupCount = search->scan.groupCount;
    search->own = search->makeMatchers();
    mSearches.push_back(std::move(search));
}

bool FileSearch::PassEnd::take(qint64 line, size_t s, const QString& why)
{
    if (line < 0 || (at >= 0 && (line > at || (line == at && s >= search))))
        return false;
    at = line;
    search = s;
    message = why;
    return true;
}

void FileSearch::findAnchorFailure(const ScanChunk& chunk, const std::vector<ChunkHits>& found, PassEnd& end)
{
    for (size_t s = 0; s < mSearches.size(); ++s) {
        const ScanSearch& search = *mSearches[s];
        if (search.failed || !search.brokenAnchors)
            continue;
        QString why;
        const qint64 k = anchorFailureIn(search, chunk, found[s], why);
        end.take(k, s, why);
    }
}

void FileSearch::endPassAt(const ScanChunk& chunk, const PassEnd& end, searchStats* stats)
{
    // The searches go through the file together, line by line and, on each line, one after the
    // other in their order: the first step that fails (an anchor evaluation that needs a pattern
    // that did not compile, a replacement) ends the pass there, after the line's extra lines and
    // the searches before it on the line.
    const qint64 at = end.at;
    if (stats && stats->enabled)
        stats->incLineCnt(at + 1);
    // Every search walks the chunk's lines on this thread, up to where the pass ends.
    if (!chunk.hasEveryStart())
        chunk.takeEveryStart();
    for (size_t s = 0; s < mSearches.size(); ++s)
        if (!mSearches[s]->failed)
            walkEveryLine(*mSearches[s], mIndex, chunk, stats, s < end.search ? at : at - 1, at);
    throw NilObjectException(QStringLiteral("%1; the file search stopped at line %2")
                                 .arg(end.message)
                                 .arg(chunk.firstLine + at + 1));
}

bool FileSearch::handOver(const ScanChunk& chunk, std::vector<ChunkHits>& found, searchStats* stats)
{
    bool anyActive = false;
    for (size_t s = 0; s < mSearches.size(); ++s) {
        ScanSearch& search = *mSearches[s];
        if (search.failed)
            continue;
        anyActive = true;
        if (search.windowed)
            handOverWindowed(search, mIndex, chunk, found[s], stats);
        else
            handOverUnwindowed(search, mIndex, chunk, found[s], stats);
    }
    return anyActive;
}

bool FileSearch::handOverHeld(const ScanChunk& chunk, std::vector<ChunkHits>& found, searchStats* stats,
                              PassEnd& end)
{
    // What the hand-over changes in a search, as the chunk began.
    struct Start
    {
        std::vector<bool> windows;
        qint64 extraRemaining;
        qint64 extraNext;
        UnsearchedLines unsearched;
    };
    std::vector<Start> starts;
    starts.reserve(mSearches.size());
    for (auto& search : mSearches) {
        Start start{{}, search->extraRemaining, search->extraNext, search->unsearched};
        for (size_t n : search->anchorNodes)
            start.windows.push_back(search->nodes[n].node->fileSearchInAnchorWindow());
        starts.push_back(std::move(start));
        search->chunkReplaceError.clear();
        search->holding = true;
    }
    searchStats counted;
    counted.enabled = stats && stats->enabled;
    const bool anyActive = handOver(chunk, found, &counted);
    ScanSearch* replaceFailed = nullptr;
    for (size_t s = 0; s < mSearches.size(); ++s) {
        ScanSearch& search = *mSearches[s];
        if (!search.chunkReplaceError.isEmpty() &&
            end.take(search.chunkReplaceError.line, s,
                     QStringLiteral("Replacement \"%1\" failed: %2")
                         .arg(search.replacement, search.chunkReplaceError.message)))
            replaceFailed = &search;
    }
    if (end.at < 0) {
        for (auto& search : mSearches)
            search->release();
        if (counted.enabled && counted.totalRegexOps > 0)
            stats->incRgxOps(counted.totalRegexOps);
        return anyActive;
    }
    for (size_t s = 0; s < mSearches.size(); ++s) {
        ScanSearch& search = *mSearches[s];
        Start& start = starts[s];
        for (size_t n = 0; n < search.anchorNodes.size(); ++n)
            search.nodes[search.anchorNodes[n]].node->setFileSearchInAnchorWindow(start.windows[n]);
        search.extraRemaining = start.extraRemaining;
        search.extraNext = start.extraNext;
        search.unsearched = std::move(start.unsearched);
        search.held.clear();
        search.holding = false;
    }
    if (replaceFailed)
        replaceFailed->replaceFailure = replaceFailed->chunkReplaceError.message;
    return anyActive;
}

void FileSearch::run(qint64 startLine, qint64 endLine, searchStats* stats)
{
    const qint64 first = std::max<qint64>(startLine, 0);
    const qint64 last = std::min(endLine, mIndex->getMaxFileLine() - 1);
    if (mSearches.empty() || first > last)
        return;

    bool anyOrdered = false;
    bool anyRecords = false;
    bool anyBroken = false;
    bool anyReplacing = false;
    for (const auto& search : mSearches) {
        anyOrdered = anyOrdered || search->ordered();
        anyRecords = anyRecords || search->records;
        anyBroken = anyBroken || search->brokenAnchors;
        anyReplacing = anyReplacing || !search->replacement.isEmpty();
        search->replaceFailure.clear();
    }
    // However the run ends, the gathered hits go out.
    struct Flush
    {
        std::vector<std::unique_ptr<ScanSearch>>& searches;
        ~Flush()
        {
            for (auto& search : searches) {
                search->flush();
                search->reportUnsearched();
            }
        }
    } flushAtEnd{mSearches};
    for (auto& search : mSearches)
        search->unsearched.clear();
    // An anchor pattern that is also the pattern of a search without windows is scanned once.
    for (auto& search : mSearches) {
        search->startSources.assign(search->anchorNodes.size(), -1);
        search->endSources.assign(search->anchorNodes.size(), -1);
        if (!search->anchorsOnly)
            continue;
        const auto sourceOf = [&](const QString& text) {
            for (size_t s = 0; s < mSearches.size(); ++s)
                if (!mSearches[s]->windowed && mSearches[s]->pattern == text) {
                    mSearches[s]->feedsAnchors = true;
                    return int(s);
                }
            return -1;
        };
        for (size_t n = 0; n < search->anchorNodes.size(); ++n) {
            const WalkNode& node = search->nodes[search->anchorNodes[n]];
            if (node.startAnchor)
                search->startSources[n] = sourceOf(node.startText);
            if (node.endAnchor)
                search->endSources[n] = sourceOf(node.endText);
        }
    }

    struct ChunkWork
    {
        ScanChunk chunk;
        ChunkReader reader; // used when the calling thread reads the chunk after the workers
        QString readError;
        bool read = false;
        bool mapped = false;
        std::vector<ChunkHits> found; // per search
    };
    const int workers = scanWorkers();
    // One thread reads the file where it is mapped, without copying it; several would wait on each
    // other's page faults, and copy instead.
    const MappedFile* mapping = workers == 1 ? mIndex->mapped() : nullptr;
    // A file cut short under the mapping reads as zeros there: the searches fail as on a short read.
    const auto cutShort = [&](const ChunkWork& work) { return work.mapped && mapping->changed(); };
    // A chunk that cannot be read ends the pass for every search; the chunks before it stay found.
    const auto readFailure = [&](qint64 chunkFirst, const QString& error) {
        const QString message = QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                                    .arg(chunkFirst)
                                    .arg(chunkFirst + kChunkLines)
                                    .arg(error);
        for (auto& search : mSearches)
            if (!search->failed)
                search->fail(message);
        return IOException(message);
    };
    // A chunk's mapped pages stop counting as the app's memory once its lines are delivered.
    const auto releaseMapped = [&](ChunkWork& work) {
        if (work.mapped)
            mapping->release(work.chunk.baseOffset, work.chunk.size);
        work.mapped = false;
    };
    const bool walksEveryLine = std::any_of(mSearches.begin(), mSearches.end(), [](const auto& search) {
        return search->windowed && !search->anchorsOnly;
    });
    const qint64 waveChunks = qint64(workers) * 8;
    const qint64 totalChunks = (last - first) / kChunkLines + 1;
    std::vector<ChunkWork> wave(size_t(std::min(waveChunks, totalChunks)));
    for (ChunkWork& work : wave)
        work.found.resize(mSearches.size());
    // Each worker keeps its match data and, when no chunk is needed after it, its chunk memory.
    std::vector<std::vector<SearchMatchers>> matchers(static_cast<size_t>(workers));
    std::vector<ChunkReader> workerReaders(static_cast<size_t>(workers));
    const auto releaseWave = qScopeGuard([&] {
        for (ChunkWork& work : wave)
            releaseMapped(work);
    });

    for (qint64 waveStart = 0; waveStart < totalChunks; waveStart += waveChunks) {
        if (stopped())
            return;
        const qint64 chunksInWave = std::min(waveChunks, totalChunks - waveStart);
        std::atomic<qint64> nextChunk{0};
        // Reading and the searches without windows run on the workers, taking chunks in turn; the
        // hand-over, the extra lines and the window walks follow in line order on this thread.
        parallelFor(workers, workers, [&](qint64, qint64, int worker) {
            std::vector<SearchMatchers>& own = matchers[size_t(worker)];
            if (own.empty()) {
                for (const auto& search : mSearches) {
                    own.push_back(search->makeWorkerMatchers());
                    own.back().hits.setMappedAtOnce(workers == 1);
                }
            }
            for (qint64 c = nextChunk++; c < chunksInWave; c = nextChunk++) {
                ChunkWork& work = wave[size_t(c)];
                for (ChunkHits& found : work.found)
                    found.clear();
                work.read = false;
                work.mapped = false;
                if (stopped())
                    continue;
                const qint64 chunkFirst = first + (waveStart + c) * kChunkLines;
                const qint64 chunkLast = std::min(chunkFirst + kChunkLines - 1, last);
                ChunkReader& reader = anyOrdered ? work.reader : workerReaders[size_t(worker)];
                work.read = reader.read(*mIndex, chunkFirst, chunkLast, work.chunk, work.readError, mapping,
                                        anyRecords);
                if (!work.read)
                    continue;
                work.mapped = mapping && work.chunk.data == mapping->data() + work.chunk.baseOffset;
                // A window walk on the calling thread goes over every line.
                if (walksEveryLine)
                    work.chunk.takeEveryStart();
                const qint64 lines = work.chunk.lineCount();
                // The searches without windows first: an anchor may take the lines one of them
                // matched. A search with a line window is walked on the calling thread alone.
                for (size_t s = 0; s < mSearches.size(); ++s)
                    if (!mSearches[s]->failed && !mSearches[s]->windowed)
                        findUnwindowedHits(*mSearches[s], mIndex, own[s], work.chunk, work.found[s]);
                for (size_t s = 0; s < mSearches.size(); ++s)
                    if (!mSearches[s]->failed && mSearches[s]->anchorsOnly)
                        findAnchorWindowLines(*mSearches[s], mIndex, own[s], work.chunk, work.found, s);
                if (work.chunk.writtenOver()) {
                    work.read = false;
                    work.readError = LineIndex::kWrittenOverMessage;
                }
                if (mProgress)
                    mProgress->fetch_add(lines, std::memory_order_relaxed);
            }
        });

        for (qint64 c = 0; c < chunksInWave; ++c) {
            ChunkWork& work = wave[size_t(c)];
            if (stopped())
                return;
            if (work.read && cutShort(work)) {
                work.read = false;
                work.readError = LineIndex::kShorterMessage;
            }
            if (!work.read)
                throw readFailure(first + (waveStart + c) * kChunkLines, work.readError);
            PassEnd end;
            if (anyBroken)
                findAnchorFailure(work.chunk, work.found, end);
            // Where a replacement fails is found only as the hits are handed over.
            bool anyActive = false;
            if (anyReplacing)
                anyActive = handOverHeld(work.chunk, work.found, stats, end);
            if (end.at >= 0)
                endPassAt(work.chunk, end, stats);
            if (stats && stats->enabled)
                stats->incLineCnt(work.chunk.lineCount());
            if (!anyReplacing)
                anyActive = handOver(work.chunk, work.found, stats);
            if (cutShort(work))
                throw readFailure(work.chunk.firstLine, LineIndex::kShorterMessage);
            releaseMapped(work);
            if (!anyActive)
                return;
        }
    }
}
