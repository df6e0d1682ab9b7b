#include "logfile/FileSearch.h"

#include "platform/ParallelFor.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

enum class NodeKind {
    Other,
    LineWindow,
    ExtraLines,
    AnchorWindow,
};

}

struct WalkNode
{
    NodeKind kind = NodeKind::Other;
    FileSearchNode* node = nullptr;
    qint64 first = 0;
    qint64 last = 0;
    qint64 amount = -1;
    std::unique_ptr<Pcre2BytesMatcher> startAnchor;
    std::unique_ptr<Pcre2BytesMatcher> endAnchor;
};

namespace {

// The match data one thread uses for one search.
struct Matchers
{
    std::unique_ptr<Pcre2BytesMatcher> line;
    std::unique_ptr<Pcre2BytesMatcher> chunk;
    std::unique_ptr<Pcre2Matcher> text;
};

// A hit found by a worker, waiting to be handed over in line order.
struct PendingHit
{
    qint64 k = 0;
    std::shared_ptr<SearchDescriptor> hit;
};

} // namespace

struct FileSearch::Search
{
    FileSearchTarget* target = nullptr;
    QString replacement;
    std::shared_ptr<const Pcre2Bytes> lineRegex;
    std::shared_ptr<const Pcre2Bytes> chunkRegex; // null: every line is matched on its own
    std::shared_ptr<const Pcre2Regex> textRegex;
    Matchers own; // for the window walk, which runs on the calling thread
    std::vector<WalkNode> nodes;
    bool windowed = false;  // has a line or anchor window: every line goes through the walk
    qint64 fixedExtra = -1; // the extra-lines amount when no walk is needed
    qint64 extraRemaining = 0;
    qint64 extraNext = 0;
    bool failed = false;
    QString matchError;
    bool replaceErrorReported = false;

    Matchers makeMatchers() const
    {
        Matchers matchers;
        matchers.line = std::make_unique<Pcre2BytesMatcher>(lineRegex);
        if (chunkRegex)
            matchers.chunk = std::make_unique<Pcre2BytesMatcher>(chunkRegex);
        matchers.text = std::make_unique<Pcre2Matcher>(textRegex);
        return matchers;
    }
    void fail(const QString& message)
    {
        failed = true;
        matchError = message;
        target->addFileSearchError(message);
    }
    void reportReplaceError(const QString& message)
    {
        if (replaceErrorReported || message.isEmpty())
            return;
        replaceErrorReported = true;
        target->addFileSearchError(QStringLiteral("Replacement \"%1\" failed: %2").arg(replacement, message));
    }
};

FileSearch::FileSearch(std::shared_ptr<const LineIndex> index, const std::atomic<qint64>& killFlag)
    : mIndex(std::move(index)), mKill(killFlag)
{
}

FileSearch::~FileSearch() = default;

int FileSearch::searchCount() const
{
    return int(mSearches.size());
}

QString FileSearch::matchError(int search) const
{
    return mSearches[size_t(search)]->matchError;
}

qint64 FileSearch::leadingInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == QLatin1Char('-') || trimmed[i] == QLatin1Char('+')))
        negative = trimmed[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < trimmed.size() && trimmed[i].isDigit() && trimmed[i].unicode() < 128; ++i)
        value = value * 10 + (trimmed[i].unicode() - '0');
    return negative ? -value : value;
}

bool FileSearch::chunkScanIsSafe(const QString& pattern)
{
    // Anchors to the subject's ends, end-of-line tests that a CR could hide, negative lookarounds,
    // verbs and option settings can make a line match alone but not inside a chunk.
    static const QRegularExpression unsafe(
        QStringLiteral(R"(\\[AzZGK]|\$|\(\?<?!|\(\*|\(\?[a-zA-Z^-]*[-^m]|\\[Qc])"));
    return !pattern.contains(unsafe);
}

bool FileSearch::addSearch(FileSearchTarget* target, const QString& pattern)
{
    auto search = std::make_unique<Search>();
    search->target = target;
    try {
        search->replacement = target->fileSearchReplacement();
        search->lineRegex = Pcre2Bytes::compile(pattern);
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
                try {
                    walk.startAnchor =
                        std::make_unique<Pcre2BytesMatcher>(Pcre2Bytes::compile(node->fileSearchAmount()));
                    if (!node->fileSearchInputBase().isEmpty())
                        walk.endAnchor = std::make_unique<Pcre2BytesMatcher>(
                            Pcre2Bytes::compile(node->fileSearchInputBase()));
                } catch (RegexException& e) {
                    e.prependContext(QStringLiteral("Anchor window pattern does not compile: "));
                    throw;
                }
                search->windowed = true;
            }
            search->nodes.push_back(std::move(walk));
        }
        if (!search->windowed && chunkScanIsSafe(pattern))
            search->chunkRegex = Pcre2Bytes::compile(pattern, PCRE2_MULTILINE);
        search->own = search->makeMatchers();
    } catch (const RuntimeException& e) {
        target->addFileSearchError(e.message());
        return false;
    }
    mSearches.push_back(std::move(search));
    return true;
}

namespace {

// Builds the hit record of line k: the line's text, and its groups or its replaced text.
std::shared_ptr<SearchDescriptor> makeHit(const FileSearch::Search& search, Matchers& matchers,
                                          const FileSearch::Chunk& chunk, qint64 k, QString& replaceError)
{
    QString text = QString::fromUtf8(chunk.lineData(k), qsizetype(chunk.lineLength(k)));
    const qint64 lineNumber = chunk.firstLine + k;
    const qint64 position = chunk.baseOffset + chunk.starts[size_t(k)];
    if (search.replacement.isEmpty()) {
        try {
            if (matchers.text->match(text)) {
                const MatchGroups groups = matchers.text->groups();
                return SearchDescriptor::makeHit(lineNumber, position, std::move(text), &groups);
            }
        } catch (const RegexException&) {
            // The byte scan found the line; a hit without groups is still a hit.
        }
        return SearchDescriptor::makeHit(lineNumber, position, std::move(text));
    }
    auto result = SearchDescriptor::makeHit(lineNumber, position, text);
    try {
        result->lineDesc->lineText = search.textRegex->substitute(text, search.replacement);
    } catch (const RegexException& e) {
        if (replaceError.isEmpty())
            replaceError = e.message();
    }
    return result;
}

// The record of a line taken after a hit: its text and no match.
std::shared_ptr<SearchDescriptor> makeExtraLine(const FileSearch::Chunk& chunk, qint64 k)
{
    return SearchDescriptor::makeHit(chunk.firstLine + k, chunk.baseOffset + chunk.starts[size_t(k)],
                                     QString::fromUtf8(chunk.lineData(k), qsizetype(chunk.lineLength(k))));
}

// The hits of one search in one chunk, found without the window walk; safe on any thread.
void collectHits(const FileSearch::Search& search, Matchers& matchers, const FileSearch::Chunk& chunk,
                 std::vector<PendingHit>& out, QString& matchError, QString& replaceError, searchStats* stats)
{
    const qint64 count = chunk.lineCount();
    try {
        if (stats && stats->enabled)
            stats->incRgxOps(count);
        if (matchers.chunk) {
            const char* data = chunk.bytes.constData();
            const size_t size = size_t(chunk.bytes.size());
            size_t position = 0;
            while (position < size && matchers.chunk->match(data, size, position)) {
                const qint64 at = qint64(matchers.chunk->matchStart());
                const auto next = std::upper_bound(chunk.starts.begin(), chunk.starts.end(), at);
                const qint64 k = qint64(next - chunk.starts.begin()) - 1;
                if (k >= count)
                    break;
                if (matchers.line->match(chunk.lineData(k), size_t(chunk.lineLength(k))))
                    out.push_back({k, makeHit(search, matchers, chunk, k, replaceError)});
                position = size_t(chunk.starts[size_t(k) + 1]);
            }
        } else {
            for (qint64 k = 0; k < count; ++k)
                if (matchers.line->match(chunk.lineData(k), size_t(chunk.lineLength(k))))
                    out.push_back({k, makeHit(search, matchers, chunk, k, replaceError)});
        }
    } catch (const RuntimeException& e) {
        matchError = e.message();
    }
}

struct WalkResult
{
    bool tried = true;
    qint64 extra = -1;
};

// The window walk of one line: a line is tried when it lies in any line window, or, before the
// first line window node, in the anchor window met last; the last extra-lines node counts. Each
// anchor node is evaluated once per line, where it stands, so a line that matches both patterns
// opens or closes its region once.
WalkResult walkLine(std::vector<WalkNode>& nodes, qint64 lineNumber, const char* data, size_t length)
{
    WalkResult result;
    bool lineWindowPresent = false;
    bool insideLineWindow = false;
    bool anchorPresent = false;
    bool insideAnchor = false;
    for (WalkNode& node : nodes) {
        switch (node.kind) {
        case NodeKind::ExtraLines:
            result.extra = node.amount;
            break;
        case NodeKind::AnchorWindow: {
            if (lineWindowPresent)
                break;
            anchorPresent = true;
            FileSearchNode* state = node.node;
            if (state->fileSearchInAnchorWindow()) {
                const bool closes = node.endAnchor && node.endAnchor->match(data, length);
                if (closes)
                    state->setFileSearchInAnchorWindow(false);
                insideAnchor = !closes;
            } else {
                const bool opens = node.startAnchor->match(data, length);
                if (opens)
                    state->setFileSearchInAnchorWindow(true);
                insideAnchor = opens;
            }
            break;
        }
        case NodeKind::LineWindow:
            lineWindowPresent = true;
            if (lineNumber >= node.first - 1 && (node.last == -1 || lineNumber <= node.last - 1))
                insideLineWindow = true;
            break;
        case NodeKind::Other:
            break;
        }
    }
    result.tried = insideLineWindow || insideAnchor || (!lineWindowPresent && !anchorPresent);
    return result;
}

// Hands the extra lines of earlier hits up to line k of the chunk to the search.
void emitExtrasThrough(FileSearch::Search& search, const FileSearch::Chunk& chunk, qint64 k)
{
    const qint64 lineNumber = chunk.firstLine + k;
    while (search.extraRemaining > 0 && search.extraNext <= lineNumber) {
        search.target->appendFileSearchResult(makeExtraLine(chunk, search.extraNext - chunk.firstLine));
        ++search.extraNext;
        --search.extraRemaining;
    }
}

// Hands a hit over; a plain hit with an extra-lines amount starts taking the following lines.
void deliverHit(FileSearch::Search& search, const FileSearch::Chunk& chunk, qint64 k,
                std::shared_ptr<SearchDescriptor> hit, qint64 extraAmount)
{
    emitExtrasThrough(search, chunk, k);
    search.target->appendFileSearchResult(std::move(hit));
    if (search.replacement.isEmpty() && extraAmount > 0) {
        search.extraRemaining = extraAmount;
        search.extraNext = chunk.firstLine + k + 1;
    }
}

bool readChunk(const LineIndex& index, qint64 first, qint64 last, FileSearch::Chunk& chunk, QString& error)
{
    chunk.firstLine = first;
    chunk.baseOffset = index.lineStart(first);
    const qint64 stop = index.lineStop(last);
    if (!index.readBytes(chunk.baseOffset, stop - chunk.baseOffset, chunk.bytes, &error))
        return false;
    chunk.starts.resize(size_t(last - first + 2));
    for (qint64 line = first; line <= last; ++line)
        chunk.starts[size_t(line - first)] = index.lineStart(line) - chunk.baseOffset;
    chunk.starts.back() = stop - chunk.baseOffset;
    return true;
}

} // namespace

void FileSearch::scanChunk(Search& search, const Chunk& chunk, searchStats* stats)
{
    const bool counting = stats && stats->enabled;
    const qint64 count = chunk.lineCount();
    try {
        for (qint64 k = 0; k < count; ++k) {
            emitExtrasThrough(search, chunk, k);
            const char* data = chunk.lineData(k);
            const size_t length = size_t(chunk.lineLength(k));
            const WalkResult walk = walkLine(search.nodes, chunk.firstLine + k, data, length);
            if (!walk.tried)
                continue;
            if (counting)
                stats->incRgxOps(-1);
            if (search.own.line->match(data, length)) {
                QString replaceError;
                deliverHit(search, chunk, k, makeHit(search, search.own, chunk, k, replaceError), walk.extra);
                search.reportReplaceError(replaceError);
            }
        }
        emitExtrasThrough(search, chunk, count - 1);
    } catch (const RuntimeException& e) {
        search.fail(e.message());
    }
}

void FileSearch::run(qint64 startLine, qint64 endLine, searchStats* stats)
{
    const qint64 first = std::max<qint64>(startLine, 0);
    const qint64 last = std::min(endLine, mIndex->getMaxFileLine() - 1);
    if (mSearches.empty() || first > last)
        return;

    struct ChunkWork
    {
        Chunk chunk;
        QString readError;
        bool read = false;
        std::vector<std::vector<PendingHit>> hits; // per search
        std::vector<QString> matchErrors;
        std::vector<QString> replaceErrors;
    };
    const int workers = scanWorkers();
    const qint64 waveChunks = qint64(workers) * 4;
    const qint64 totalChunks = (last - first) / kChunkLines + 1;
    // The chunk buffers are kept from wave to wave, so the file is read into warm memory.
    std::vector<ChunkWork> wave(size_t(std::min(waveChunks, totalChunks)));

    for (qint64 waveStart = 0; waveStart < totalChunks; waveStart += waveChunks) {
        if (mKill.load(std::memory_order_relaxed) == 1)
            return;
        const qint64 chunksInWave = std::min(waveChunks, totalChunks - waveStart);
        // Reading and the searches without windows run on the workers; the hand-over, the
        // extra lines and the window walks follow in line order on this thread.
        parallelFor(chunksInWave, workers, [&](qint64 from, qint64 to, int) {
            std::vector<Matchers> matchers;
            matchers.reserve(mSearches.size());
            for (const auto& search : mSearches)
                matchers.push_back(search->failed || search->windowed ? Matchers() : search->makeMatchers());
            for (qint64 c = from; c < to; ++c) {
                ChunkWork& work = wave[size_t(c)];
                for (auto& hits : work.hits)
                    hits.clear();
                for (auto& error : work.matchErrors)
                    error.clear();
                for (auto& error : work.replaceErrors)
                    error.clear();
                const qint64 chunkFirst = first + (waveStart + c) * kChunkLines;
                const qint64 chunkLast = std::min(chunkFirst + kChunkLines - 1, last);
                work.read = readChunk(*mIndex, chunkFirst, chunkLast, work.chunk, work.readError);
                if (!work.read)
                    continue;
                work.hits.resize(mSearches.size());
                work.matchErrors.resize(mSearches.size());
                work.replaceErrors.resize(mSearches.size());
                for (size_t s = 0; s < mSearches.size(); ++s)
                    if (matchers[s].line)
                        collectHits(*mSearches[s], matchers[s], work.chunk, work.hits[s], work.matchErrors[s],
                                    work.replaceErrors[s], stats);
            }
        });

        for (qint64 c = 0; c < chunksInWave; ++c) {
            ChunkWork& work = wave[size_t(c)];
            if (mKill.load(std::memory_order_relaxed) == 1)
                return;
            if (!work.read) {
                const qint64 chunkFirst = work.chunk.firstLine;
                for (auto& search : mSearches)
                    if (!search->failed)
                        search->fail(QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                                         .arg(chunkFirst)
                                         .arg(chunkFirst + kChunkLines)
                                         .arg(work.readError));
                return;
            }
            if (stats && stats->enabled)
                stats->incLineCnt(work.chunk.lineCount());
            bool anyActive = false;
            for (size_t s = 0; s < mSearches.size(); ++s) {
                Search& search = *mSearches[s];
                if (search.failed)
                    continue;
                anyActive = true;
                if (search.windowed) {
                    scanChunk(search, work.chunk, stats);
                    continue;
                }
                for (PendingHit& pending : work.hits[s])
                    deliverHit(search, work.chunk, pending.k, std::move(pending.hit), search.fixedExtra);
                emitExtrasThrough(search, work.chunk, work.chunk.lineCount() - 1);
                search.reportReplaceError(work.replaceErrors[s]);
                if (!work.matchErrors[s].isEmpty())
                    search.fail(work.matchErrors[s]);
            }
            if (!anyActive)
                return;
        }
    }
}
