#include "FileSearch.h"

#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

enum class NodeKind
{
    Other,
    LineWindow,
    ExtraLines,
    AnchorWindow,
};

}

struct FileSearch::Chunk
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

struct FileSearch::Search
{
    FileSearchTarget* target = nullptr;
    QString replacement;
    std::unique_ptr<Pcre2BytesMatcher> lineMatcher;
    std::unique_ptr<Pcre2BytesMatcher> chunkMatcher; // null: every line is matched on its own
    std::shared_ptr<const Pcre2Regex> textRegex;
    std::unique_ptr<Pcre2Matcher> textMatcher;
    std::vector<WalkNode> nodes;
    bool windowed = false;  // has a line or anchor window: every line goes through the walk
    qint64 fixedExtra = -1; // the extra-lines amount when no walk is needed
    qint64 extraRemaining = 0;
    qint64 extraNext = 0;
    bool failed = false;
    QString matchError;
    bool replaceErrorReported = false;

    void fail(const QString& message)
    {
        failed = true;
        matchError = message;
        target->addFileSearchError(message);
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
        search->lineMatcher = std::make_unique<Pcre2BytesMatcher>(Pcre2Bytes::compile(pattern));
        search->textRegex = Pcre2Regex::compile(pattern, 0, true);
        search->textMatcher = std::make_unique<Pcre2Matcher>(search->textRegex);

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
                        walk.endAnchor =
                            std::make_unique<Pcre2BytesMatcher>(Pcre2Bytes::compile(node->fileSearchInputBase()));
                } catch (RegexException& e) {
                    e.prependContext(QStringLiteral("Anchor window pattern does not compile: "));
                    throw;
                }
                search->windowed = true;
            }
            search->nodes.push_back(std::move(walk));
        }
        if (!search->windowed && chunkScanIsSafe(pattern))
            search->chunkMatcher =
                std::make_unique<Pcre2BytesMatcher>(Pcre2Bytes::compile(pattern, PCRE2_MULTILINE));
    } catch (const RuntimeException& e) {
        target->addFileSearchError(e.message());
        return false;
    }
    mSearches.push_back(std::move(search));
    return true;
}

namespace {

struct WalkResult
{
    bool tried = true;
    qint64 extra = -1;
};

// The window walk of one line: the window step runs after every top-level node from the first
// window node on, the line window wins once met, and the last node of a kind counts.
WalkResult walkLine(std::vector<WalkNode>& nodes, qint64 lineNumber, const char* data, size_t length)
{
    WalkResult result;
    WalkNode* lineWindow = nullptr;
    WalkNode* anchor = nullptr;
    bool lineWindowPresent = false;
    bool insideLineWindow = false;
    bool anchorPresent = false;
    bool insideAnchor = false;
    for (WalkNode& node : nodes) {
        switch (node.kind) {
        case NodeKind::ExtraLines:
            result.extra = node.amount;
            break;
        case NodeKind::AnchorWindow:
            anchor = &node;
            break;
        case NodeKind::LineWindow:
            lineWindow = &node;
            break;
        case NodeKind::Other:
            break;
        }
        if (lineWindow) {
            lineWindowPresent = true;
            if (lineNumber >= lineWindow->first - 1 && (lineWindow->last == -1 || lineNumber <= lineWindow->last - 1))
                insideLineWindow = true;
        } else if (anchor) {
            anchorPresent = true;
            FileSearchNode* state = anchor->node;
            if (state->fileSearchInAnchorWindow()) {
                const bool closes = anchor->endAnchor && anchor->endAnchor->match(data, length);
                if (closes)
                    state->setFileSearchInAnchorWindow(false);
                insideAnchor = !closes;
            } else {
                const bool opens = anchor->startAnchor->match(data, length);
                if (opens)
                    state->setFileSearchInAnchorWindow(true);
                insideAnchor = opens;
            }
        }
    }
    result.tried = insideLineWindow || insideAnchor || (!lineWindowPresent && !anchorPresent);
    return result;
}

}

void FileSearch::scanChunk(Search& search, const Chunk& chunk, searchStats* stats)
{
    const bool counting = stats && stats->enabled;
    const qint64 count = chunk.lineCount();

    auto makeLine = [&](qint64 k) {
        return std::make_shared<LineDescriptor>(
            chunk.firstLine + k, chunk.baseOffset + chunk.starts[size_t(k)],
            QString::fromUtf8(chunk.lineData(k), qsizetype(chunk.lineLength(k))));
    };
    auto emitExtrasThrough = [&](qint64 k) {
        const qint64 lineNumber = chunk.firstLine + k;
        while (search.extraRemaining > 0 && search.extraNext <= lineNumber) {
            const qint64 extraK = search.extraNext - chunk.firstLine;
            auto extra = std::make_shared<SearchDescriptor>();
            extra->lineDesc = makeLine(extraK);
            search.target->appendFileSearchResult(std::move(extra));
            ++search.extraNext;
            --search.extraRemaining;
        }
    };
    auto hit = [&](qint64 k, qint64 extraAmount) {
        emitExtrasThrough(k);
        auto result = std::make_shared<SearchDescriptor>();
        result->lineDesc = makeLine(k);
        const QString& text = result->lineDesc->lineText;
        if (search.replacement.isEmpty()) {
            try {
                if (search.textMatcher->match(text))
                    result->rxMatch = std::make_shared<const SearchMatch>(text, search.textMatcher->groups());
            } catch (const RegexException&) {
                // The byte scan found the line; a hit without groups is still a hit.
            }
            if (extraAmount > 0) {
                search.extraRemaining = extraAmount;
                search.extraNext = chunk.firstLine + k + 1;
            }
        } else {
            try {
                result->lineDesc->lineText = search.textRegex->substitute(text, search.replacement);
            } catch (const RegexException& e) {
                if (!search.replaceErrorReported) {
                    search.replaceErrorReported = true;
                    search.target->addFileSearchError(QStringLiteral("Replacement \"%1\" failed: %2")
                                                          .arg(search.replacement, e.message()));
                }
            }
        }
        search.target->appendFileSearchResult(std::move(result));
    };

    try {
        if (search.chunkMatcher) {
            if (counting)
                stats->incRgxOps(count);
            const char* data = chunk.bytes.constData();
            const size_t size = size_t(chunk.bytes.size());
            size_t position = 0;
            while (position < size && search.chunkMatcher->match(data, size, position)) {
                const qint64 at = qint64(search.chunkMatcher->matchStart());
                const auto next = std::upper_bound(chunk.starts.begin(), chunk.starts.end(), at);
                const qint64 k = qint64(next - chunk.starts.begin()) - 1;
                if (k >= count)
                    break;
                if (search.lineMatcher->match(chunk.lineData(k), size_t(chunk.lineLength(k))))
                    hit(k, search.fixedExtra);
                position = size_t(chunk.starts[size_t(k) + 1]);
            }
        } else {
            for (qint64 k = 0; k < count; ++k) {
                emitExtrasThrough(k);
                const char* data = chunk.lineData(k);
                const size_t length = size_t(chunk.lineLength(k));
                WalkResult walk;
                if (search.windowed)
                    walk = walkLine(search.nodes, chunk.firstLine + k, data, length);
                else
                    walk.extra = search.fixedExtra;
                if (!walk.tried)
                    continue;
                if (counting)
                    stats->incRgxOps(-1);
                if (search.lineMatcher->match(data, length))
                    hit(k, walk.extra);
            }
        }
        emitExtrasThrough(count - 1);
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
    Chunk chunk;
    for (qint64 chunkStart = first; chunkStart <= last; chunkStart += kChunkLines) {
        if (mKill.load(std::memory_order_relaxed) == 1)
            return;
        const qint64 chunkLast = std::min(chunkStart + kChunkLines - 1, last);
        chunk.firstLine = chunkStart;
        chunk.baseOffset = mIndex->lineStart(chunkStart);
        const qint64 stop = mIndex->lineStop(chunkLast);
        QString error;
        if (!mIndex->readBytes(chunk.baseOffset, stop - chunk.baseOffset, chunk.bytes, &error)) {
            for (auto& search : mSearches)
                if (!search->failed)
                    search->fail(QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                                     .arg(chunkStart)
                                     .arg(chunkLast + 1)
                                     .arg(error));
            return;
        }
        chunk.starts.resize(size_t(chunkLast - chunkStart + 2));
        for (qint64 line = chunkStart; line <= chunkLast; ++line)
            chunk.starts[size_t(line - chunkStart)] = mIndex->lineStart(line) - chunk.baseOffset;
        chunk.starts.back() = stop - chunk.baseOffset;

        if (stats && stats->enabled)
            stats->incLineCnt(chunkLast - chunkStart + 1);
        bool anyActive = false;
        for (auto& search : mSearches) {
            if (search->failed)
                continue;
            anyActive = true;
            scanChunk(*search, chunk, stats);
        }
        if (!anyActive)
            return;
    }
}
