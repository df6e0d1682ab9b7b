#include "logfile/FileSearch.h"

#include "logfile/HitBlock.h"
#include "platform/LiteralScan.h"
#include "platform/MappedFile.h"
#include "platform/ParallelFor.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"
#include "platform/RequiredLiterals.h"
#include "platform/TextBuffers.h"
#include "platform/UnsearchedLines.h"
#include "platform/Utf8Check.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

enum class NodeKind {
    Other,
    LineWindow,
    ExtraLines,
    AnchorWindow,
};

} // namespace

// One pattern as the scan runs it: line by line; over a whole chunk at once where that misses no
// line; and, where every match holds one of a few literal texts, only on the lines that hold one.
struct PatternScan
{
    std::shared_ptr<const Pcre2Bytes> line;
    std::shared_ptr<const Pcre2Bytes> chunk; // null: every line is matched on its own
    std::shared_ptr<const LiteralScan> needles;
    // The pattern is its needles and nothing more: a needle where it stands is the match.
    bool exact = false;
    // Without a lookaround a match over the chunk that lies inside one line is the match the line
    // gives on its own: PCRE2 tries the same starts in the same order and a path that needs the
    // next line fails or ends past the line.
    bool chunkMatchIsLineMatch = false;
    // Literal runs every match holds, each with the most bytes a match goes on past it, where
    // nothing in the pattern looks past the match: a line is matched only up to the nearest bound
    // they give (a run's last place in it plus what may follow), since no match ends later and no
    // path that reads on can succeed; a line without one of the runs does not match. rare: the byte
    // of the run looked for first, the one least often in the file.
    struct Ending
    {
        QByteArray text;
        qint64 after = 0;
        qsizetype rare = 0;
    };
    std::vector<Ending> endings;
    // Whether a line is read for bytes beyond ASCII before the line matcher runs, so that the
    // pattern's ASCII form may.
    bool asciiLines = false;
    int groupCount = 1;

    // chunked: whether the pattern may be matched over a chunk at all (a window walk matches line
    // by line); sample: bytes of the file, to tell its rare bytes by.
    static PatternScan of(const QString& pattern, bool chunked, const QByteArray& sample)
    {
        using Kind = PatternTokens::Kind;
        const PatternTokens tokens(pattern);
        PatternScan scan;
        scan.line = Pcre2Bytes::compile(pattern, 0, true, true);
        scan.groupCount = scan.line->captureCount() + 1;
        if (chunked && FileSearch::chunkScanIsSafe(tokens)) {
            scan.chunk = Pcre2Bytes::compile(pattern, PCRE2_MULTILINE);
            // A pattern PCRE2 anchors is tried at the scan's position alone: over a chunk a line
            // that fails would hide every line after it.
            uint32_t options = 0;
            pcre2_pattern_info_8(scan.chunk->code(), PCRE2_INFO_ALLOPTIONS, &options);
            if (options & PCRE2_ANCHORED)
                scan.chunk.reset();
            scan.chunkMatchIsLineMatch =
                std::none_of(tokens.begin(), tokens.end(), [](const PatternTokens::Token& token) {
                    return token.kind == Kind::GroupOpen && PatternTokens::isLookaround(token.group);
                });
        }
        if (const auto prefilter = RequiredLiterals::prefilter(tokens, LiteralScan::kMaxNeedles)) {
            scan.needles =
                std::make_shared<const LiteralScan>(prefilter->needles, prefilter->caseless, sample);
            scan.exact = prefilter->exact;
        }
        // A pattern tied to the line's start that takes a bounded number of bytes reads no further:
        // neither a cut of the line nor its ASCII form gains what they cost.
        const qsizetype first = tokens.significantFrom(0);
        const bool tiedToStart =
            first < tokens.size() && tokens[first].kind == Kind::Anchor && tokens[first].code == '^';
        const bool readsFar = !tiedToStart || RequiredLiterals::mostBytes(tokens) < 0;
        scan.asciiLines = readsFar;
        if (!scan.exact && readsFar) {
            const QList<RequiredLiterals::Ending> endings = RequiredLiterals::endings(tokens);
            const LiteralScan::ByteCounts counts =
                endings.isEmpty() ? LiteralScan::ByteCounts{} : LiteralScan::countBytes(sample);
            for (const RequiredLiterals::Ending& ending : endings)
                scan.endings.push_back(
                    {ending.text, ending.after, LiteralScan::rarestByte(ending.text, counts, false)});
        }
        scan.keepWaysForTests();
        return scan;
    }

    void keepWaysForTests()
    {
        const FileSearch::ScanWays ways = FileSearch::scanWaysForTests();
        if (ways == FileSearch::ScanWays::NeedlesOrLines || ways == FileSearch::ScanWays::LineByLine)
            chunk.reset();
        if (ways == FileSearch::ScanWays::ChunkOrLines || ways == FileSearch::ScanWays::LineByLine) {
            needles.reset();
            exact = false;
        }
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
    // The anchor patterns, for the workers' own matchers (no end pattern: no end.line).
    PatternScan start;
    PatternScan end;
    QString startText;
    QString endText;
};

namespace {

constexpr qint64 kPage = 4096;

// The match data one thread uses for one pattern.
struct Matchers
{
    const PatternScan* scan = nullptr;
    std::unique_ptr<Pcre2BytesMatcher> line;
    std::unique_ptr<Pcre2BytesMatcher> chunk;
    // Which of the needles and the chunk matcher scans the next chunk, where the pattern has both:
    // the cheaper per byte of the last chunks each scanned, each tried again now and then. Where
    // needles stand in many lines that do not match, each costs a line match the chunk matcher
    // does not need; where they are rare, the needles are far cheaper.
    double needlesCost = 0;
    double chunkCost = 0;
    qint64 chunksScanned = 0;
    // The groups of a hit, in bytes of its line, where they come from elsewhere than the line
    // matcher.
    std::vector<size_t> groups;

    static Matchers of(const PatternScan& scan, const std::function<bool()>& stop)
    {
        Matchers matchers;
        if (!scan.line)
            return matchers;
        matchers.scan = &scan;
        matchers.line = std::make_unique<Pcre2BytesMatcher>(scan.line);
        matchers.line->setStop(stop);
        // A chunk's match finds the next hit among many short lines and is asked very often: it is
        // not cut into runs (a per-call cost on every hit). A chunk that holds a long line is
        // matched line by line, where the stop is asked.
        if (scan.chunk)
            matchers.chunk = std::make_unique<Pcre2BytesMatcher>(scan.chunk);
        matchers.groups.resize(size_t(2 * scan.groupCount));
        return matchers;
    }
};

// The match data one thread uses for one search: its pattern's, and each anchor window's two.
struct SearchMatchers
{
    Matchers pattern;
    // The hits of the chunk at hand, where they go straight into its block.
    HitBlock::MatchedHits hits;
    std::vector<Matchers> starts;
    std::vector<Matchers> ends;
};

// Page-aligned memory for a chunk's bytes, kept from chunk to chunk: the kernel copies out of the
// page cache several times faster into a page-aligned buffer from a page-aligned file offset.
class ChunkMemory
{
public:
    ChunkMemory() = default;
    ChunkMemory(const ChunkMemory&) = delete;
    ChunkMemory& operator=(const ChunkMemory&) = delete;
    ChunkMemory(ChunkMemory&& other) noexcept
        : mData(std::exchange(other.mData, nullptr)), mCapacity(std::exchange(other.mCapacity, 0))
    {
    }
    ~ChunkMemory() { std::free(mData); }

    char* reserve(qint64 size)
    {
        if (size > mCapacity) {
            std::free(mData);
            const qint64 capacity = std::max<qint64>((size + size / 8 + kPage - 1) / kPage * kPage, kPage);
            mData = static_cast<char*>(std::aligned_alloc(size_t(kPage), size_t(capacity)));
            mCapacity = mData ? capacity : 0;
        }
        return mData;
    }

private:
    char* mData = nullptr;
    qint64 mCapacity = 0;
};

// The hits a worker found in one chunk for one search: each hit's line and its groups' byte
// offsets in the scratch list, or the block made of them.
struct Found
{
    struct Hit
    {
        qint64 k;
        size_t groups;
    };
    std::vector<Hit> hits;
    std::vector<size_t> groups;
    std::shared_ptr<const HitBlock> block;
    // The lines the pattern could not be matched on; they count as not matched.
    UnsearchedLines unsearched;
    QString replaceError;
    // For a search of anchor windows, per anchor node the lines its start and its end pattern
    // match; walkFailed when a match failed on a line, so the chunk is walked line by line instead,
    // which meets only the failures the windows let it reach.
    std::vector<std::vector<qint64>> starts;
    std::vector<std::vector<qint64>> ends;
    bool walkFailed = false;
    // The walk of such a search done on the worker, for both states a window may begin the chunk
    // in (walkAhead): per anchor node the state it leaves the chunk in when it begins it closed
    // [0] or open [1], and the hits and the lines tried when the last anchor node, the one that
    // decides, begins it closed or open (one block when both take the same hits).
    bool walked = false;
    std::vector<std::array<bool, 2>> exits;
    // For a search whose pattern is an anchor's, the lines it matched in the chunk; valid when
    // every line could be matched.
    std::vector<qint64> matchedLines;
    bool linesValid = false;
    std::shared_ptr<const HitBlock> walkedBlocks[2];
    qint64 walkedTried[2] = {0, 0};
    // The first failure of the replacement on the hits of each.
    QString walkedReplaceErrors[2];

    void clear()
    {
        hits.clear();
        groups.clear();
        block.reset();
        unsearched.clear();
        replaceError.clear();
        for (auto& lines : starts)
            lines.clear();
        for (auto& lines : ends)
            lines.clear();
        walkFailed = false;
        walked = false;
        exits.clear();
        walkedBlocks[0].reset();
        walkedBlocks[1].reset();
        walkedTried[0] = walkedTried[1] = 0;
        walkedReplaceErrors[0].clear();
        walkedReplaceErrors[1].clear();
        matchedLines.clear();
        linesValid = false;
    }
};

} // namespace

struct FileSearch::Search
{
    FileSearchTarget* target = nullptr;
    QString pattern;
    QString replacement;
    PatternScan scan;
    std::shared_ptr<const Pcre2Regex> textRegex; // replacements, and groups of lines of invalid UTF-8
    int groupCount = 1;
    Matchers own;               // for the window walk, which runs on the calling thread
    std::function<bool()> stop; // the run's stop flags, asked inside a long match
    std::vector<WalkNode> nodes;
    bool windowed = false; // has a line or anchor window: every line goes through the walk
    // Anchor windows and no line window: the workers match the pattern and the anchors on every
    // line, and only the lines where one of them matched are walked (by the workers too, where
    // walksAhead).
    bool anchorsOnly = false;
    std::vector<size_t> anchorNodes; // indices into nodes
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
    bool replaceErrorReported = false;
    // Few hits of consecutive chunks gather here before they go out as one block.
    std::shared_ptr<HitBlock> gathered;

    // Hands a block over; small ones gather first, so a rare hit does not cost a block of its own.
    void deliver(std::shared_ptr<const HitBlock> block)
    {
        constexpr qsizetype kGatherBelow = 256;
        if (!block || block->isEmpty())
            return;
        // A block whose records are made keeps them: it goes out as it is.
        if (records) {
            flush();
            target->appendFileSearchHits(std::move(block));
            return;
        }
        if (gathered && gathered->canTake(*block) && gathered->size() + block->size() <= kGatherBelow) {
            gathered->take(*block);
            return;
        }
        flush();
        if (block->size() >= kGatherBelow) {
            target->appendFileSearchHits(std::move(block));
            return;
        }
        gathered = std::make_shared<HitBlock>(block->source(), block->firstLine(), block->baseOffset(),
                                              groupCount, block->rematch(), block->rematchBytes());
        gathered->take(*block);
    }
    void flush()
    {
        if (!gathered)
            return;
        gathered->squeeze();
        target->appendFileSearchHits(std::move(gathered));
        gathered.reset();
    }

    // Whether the workers walk the anchor windows ahead of the calling thread: nothing carries
    // from chunk to chunk but each window's state (no extra lines).
    bool walksAhead() const { return anchorsOnly && walkExtra <= 0; }
    // Whether the hits must be put in order with other records on the calling thread.
    bool ordered() const { return windowed || (replacement.isEmpty() && fixedExtra > 0); }

    Matchers makeMatchers() const { return Matchers::of(scan, stop); }
    // A worker's match data; none for a search whose lines all go through the calling thread's walk.
    SearchMatchers makeWorkerMatchers() const
    {
        SearchMatchers matchers;
        if (windowed && !anchorsOnly)
            return matchers;
        matchers.pattern = makeMatchers();
        matchers.hits = HitBlock::MatchedHits(groupCount);
        for (size_t n : anchorNodes) {
            matchers.starts.push_back(Matchers::of(nodes[n].start, stop));
            matchers.ends.push_back(Matchers::of(nodes[n].end, stop));
        }
        return matchers;
    }
    std::shared_ptr<HitBlock> newBlock(const std::shared_ptr<const LineIndex>& index,
                                       const Chunk& chunk) const
    {
        return std::make_shared<HitBlock>(index, chunk.firstLine, chunk.baseOffset, groupCount, textRegex);
    }
    // Adds the hit on line k: its groups, or its replaced text.
    void addHit(HitBlock& block, const Chunk& chunk, qint64 k, const size_t* groups,
                QString& replaceError) const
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
                replaceError = e.message();
        }
        block.addReplaced(line, offset, length, text);
    }
    void fail(const QString& message)
    {
        flush();
        failed = true;
        failure = message;
        target->addFileSearchError(message);
    }
    void reportUnsearched()
    {
        if (!unsearched.isEmpty())
            target->addFileSearchError(unsearched.message());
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

QString FileSearch::failure(int search) const
{
    return mSearches[size_t(search)]->failure;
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

namespace {
std::atomic<FileSearch::ScanWays> gScanWays{FileSearch::ScanWays::Any};
} // namespace

void FileSearch::setScanWaysForTests(ScanWays ways)
{
    gScanWays.store(ways);
}

FileSearch::ScanWays FileSearch::scanWaysForTests()
{
    return gScanWays.load(std::memory_order_relaxed);
}

bool FileSearch::chunkScanIsSafe(const QString& pattern)
{
    return chunkScanIsSafe(PatternTokens(pattern));
}

bool FileSearch::chunkScanIsSafe(const PatternTokens& tokens)
{
    using Kind = PatternTokens::Kind;
    using Group = PatternTokens::Group;
    // Anchors to the subject's ends, end-of-line tests that a CR could hide, negative lookarounds,
    // verbs and option settings that turn multiline off or on can make a line match alone but not
    // inside a chunk. So can a dot that takes a line feed ((?s) anywhere): PCRE2 ties
    // a leading .* to the scan's position, and over a chunk a line that fails then hides every line
    // after it. So can a part that never gives back what it took (a possessive repeat, an atomic
    // group, or a lookaround whose capture is read later): over a chunk it takes the line end and
    // what follows, or what precedes. Text the reading cannot tell may be any of these.
    if (!tokens.readWhole())
        return false;
    bool lookaround = false;
    bool readsCapture = false;
    for (const PatternTokens::Token& token : tokens) {
        switch (token.kind) {
        case Kind::Anchor:
            if (token.code != '^' && token.code != 'b' && token.code != 'B')
                return false;
            break;
        case Kind::Verb:
            return false;
        case Kind::Quantifier:
            if (token.repeat == PatternTokens::Repeat::Possessive)
                return false;
            break;
        case Kind::BackReference:
            readsCapture = true;
            break;
        case Kind::GroupOpen:
            switch (token.group) {
            case Group::Atomic:
            case Group::AtomicScriptRun:
            case Group::ScriptRun:
            case Group::NegativeLookahead:
            case Group::NegativeLookbehind:
                return false;
            case Group::Lookahead:
            case Group::Lookbehind:
            case Group::NonAtomicLookahead:
            case Group::NonAtomicLookbehind:
                lookaround = true;
                break;
            case Group::Conditional:
                readsCapture = true;
                break;
            default:
                break;
            }
            [[fallthrough]];
        case Kind::OptionSetting:
            if (((token.set | token.unset) & PCRE2_MULTILINE) || (token.set & PCRE2_DOTALL))
                return false;
            break;
        default:
            break;
        }
    }
    return !(lookaround && readsCapture);
}

bool FileSearch::addSearch(FileSearchTarget* target, const QString& pattern)
{
    auto search = std::make_unique<Search>();
    search->target = target;
    search->pattern = pattern;
    search->stop = [this] { return stopped(); };
    try {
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
                const QString start = node->fileSearchAmount();
                const QString end = node->fileSearchInputBase();
                // The message names the pattern: a search may hold several, in several searches.
                bool compilingEnd = false;
                try {
                    walk.startText = start;
                    walk.endText = end;
                    walk.start = PatternScan::of(start, true, sample());
                    walk.startAnchor = std::make_unique<Pcre2BytesMatcher>(walk.start.line);
                    walk.startAnchor->setStop(search->stop);
                    if (!end.isEmpty()) {
                        compilingEnd = true;
                        walk.end = PatternScan::of(end, true, sample());
                        walk.endAnchor = std::make_unique<Pcre2BytesMatcher>(walk.end.line);
                        walk.endAnchor->setStop(search->stop);
                    }
                } catch (RegexException& e) {
                    e.setMessage(
                        QStringLiteral("Anchor window pattern does not compile: %1 of the %2 pattern %3")
                            .arg(e.message(), compilingEnd ? QStringLiteral("end") : QStringLiteral("start"),
                                 compilingEnd ? end : start));
                    throw;
                }
                search->windowed = true;
                search->anchorNodes.push_back(search->nodes.size());
            }
            search->nodes.push_back(std::move(walk));
        }
        bool lineWindows = false;
        for (const WalkNode& walk : search->nodes) {
            lineWindows = lineWindows || walk.kind == NodeKind::LineWindow;
            if (walk.kind == NodeKind::ExtraLines)
                search->walkExtra = walk.amount;
        }
        search->anchorsOnly = search->windowed && !lineWindows;
        search->scan = PatternScan::of(pattern, !search->windowed || search->anchorsOnly, sample());
        search->groupCount = search->scan.groupCount;
        search->own = search->makeMatchers();
    } catch (const RuntimeException& e) {
        target->addFileSearchError(e.message());
        return false;
    }
    mSearches.push_back(std::move(search));
    return true;
}

void FileSearch::Chunk::clear()
{
    starts.clear();
    longest = 0;
    held = Held();
    cursor.reset();
    wrong = false;
    count = 0;
}

bool FileSearch::Chunk::takeEveryStart() const
{
    if (!starts.empty())
        return !wrong;
    // Written in place: every line of a chunk is walked here, often for a pattern that matches most.
    starts.resize(size_t(count) + 1);
    qint64* out = starts.data();
    bool afterLineFeeds = true;
    qint64 longestBytes = 0;
    index->forEachLine(firstLine, firstLine + count, [&](qint64, qint64 start, qint64 stop) {
        const qint64 at = start - baseOffset;
        *out++ = at;
        longestBytes = std::max(longestBytes, stop - start);
        if (at > 0)
            afterLineFeeds &= data[at - 1] == '\n';
    });
    starts.resize(size_t(out - starts.data()));
    starts.push_back(size);
    longest = longestBytes;
    wrong |= !afterLineFeeds;
    return !wrong;
}

qint64 FileSearch::Chunk::lineHolding(qint64 k, qint64 at) const
{
    if (starts.empty()) {
        // Only this line's bounds are taken, from the index, and checked against the bytes.
        if (!cursor)
            cursor.emplace(*index);
        qint64 start = 0;
        const qint64 line = cursor->lineAtOffset(baseOffset + at, start);
        if (line < 0 || line - firstLine >= count)
            return count;
        held = {line - firstLine, start - baseOffset, cursor->stop() - baseOffset};
        if ((held.start > 0 && data[held.start - 1] != '\n') ||
            (held.stop < size && data[held.stop - 1] != '\n'))
            wrong = true;
        return held.k;
    }
    const size_t lines = size_t(count);
    // Dense hits lie a line or a few on: a few steps line by line find them with no search.
    constexpr size_t kWalk = 8;
    for (size_t walked = 0; walked < kWalk; ++walked, ++k)
        if (size_t(k) + 1 >= lines || starts[size_t(k) + 1] > at)
            return k;
    // Then in steps that double from k, the next hit being most often a few lines on.
    size_t low = size_t(k);
    size_t step = 1;
    size_t high = low + 1;
    while (high < lines && starts[high] <= at) {
        low = high;
        step *= 2;
        high = std::min(lines, low + step);
    }
    // starts[low] <= at < starts[high] (or high is the last line's end).
    return qint64(std::upper_bound(starts.begin() + qint64(low) + 1, starts.begin() + qint64(high), at) -
                  starts.begin()) -
           1;
}

namespace {

// A pattern whose every start reads to the end of a line and fails, such as (?=[a-z]+Z), never
// reaches PCRE2's match limit: over a line of a million letters one match of the chunk would run for
// minutes with no look at Cancel. A line this long is matched on its own.
constexpr qint64 kLongLine = 16 * 1024;

// The end of the last place a text stands in [data, data + length), or -1; looked for by its byte
// at rare.
qint64 endOfLast(const char* data, qint64 length, const QByteArray& text, qsizetype rare)
{
    const qint64 n = text.size();
    const char byte = text[rare];
    // A place that begins at b has that byte at b + rare, b from 0 to length - n.
    for (qint64 limit = length - n + rare + 1; limit > rare;) {
        const void* at = memrchr(data + rare, byte, size_t(limit - rare));
        if (!at)
            return -1;
        const qint64 found = static_cast<const char*>(at) - data;
        const qint64 begin = found - rare;
        if (n == 1 || std::memcmp(data + begin, text.constData(), size_t(n)) == 0)
            return begin + n;
        limit = found;
    }
    return -1;
}

// Whether the line matcher matches line k, whose text is length bytes from start; a match error
// puts the line among the unsearched.
bool lineMatches(Matchers& matchers, const FileSearch::Chunk& chunk, qint64 k, qint64 start, qint64 length,
                 UnsearchedLines& unsearched)
{
    const char* data = chunk.data + start;
    qint64 bound = length;
    for (const PatternScan::Ending& ending : matchers.scan->endings) {
        const qint64 end = endOfLast(data, length, ending.text, ending.rare);
        if (end < 0)
            return false;
        bound = std::min(bound, end + ending.after);
    }
    length = bound;
    try {
        // Reading the line for bytes beyond ASCII costs less than the ASCII form's match gains.
        const bool ascii = matchers.scan->asciiLines && TextBuffers::isAscii(data, length);
        return matchers.line->match(data, size_t(length), 0, 0, ascii);
    } catch (const Pcre2MatchError& e) {
        unsearched.add(chunk.firstLine + k, e.message());
        return false;
    }
}

// Calls take(k, start, length, groups) for the lines of the chunk where a needle stands and the
// pattern matches, start and length being the line's text in the chunk.
template <typename Take>
void forEachNeedleLine(Matchers& matchers, const FileSearch::Chunk& chunk, UnsearchedLines& unsearched,
                       Take&& take)
{
    const PatternScan& scan = *matchers.scan;
    const qint64 count = chunk.lineCount();
    qint64 k = 0;
    qint64 position = 0;
    // Where candidates stand on more than one line in kDense, taking every start costs less than
    // finding each candidate's line in the index (measured: a hit on one line in five or six is
    // still found faster alone).
    constexpr qint64 kDense = 3;
    qint64 candidates = 0;
    while (position < chunk.size) {
        int which = 0;
        const qint64 at = scan.needles->find(chunk.data, chunk.size, position, &which);
        if (at < 0)
            break;
        if (++candidates * kDense > count && !chunk.hasEveryStart())
            chunk.takeEveryStart();
        k = chunk.lineHolding(k, at);
        if (k >= count)
            break;
        const qint64 start = chunk.lineStart(k);
        const qint64 length = chunk.lineLength(k);
        if (scan.exact) {
            matchers.groups[0] = size_t(at - start);
            matchers.groups[1] = matchers.groups[0] + size_t(scan.needles->needle(which).size());
            take(k, start, length, matchers.groups.data());
        } else if (lineMatches(matchers, chunk, k, start, length, unsearched)) {
            take(k, start, length, matchers.line->ovector());
        }
        ++k;
        position = chunk.lineStart(k);
    }
}

// Calls take(k, start, length, groups) for each line k of the chunk that the matchers match, in
// order, start and length being the line's text in the chunk and groups the match's byte offsets
// in the line: where a needle stands when the pattern has needles, else over the whole chunk at
// once where there is a chunk matcher (each candidate checked on its own line), else line by line.
// A line the match fails on counts as not matched and goes to unsearched.
template <typename Take>
void forEachMatchingLine(Matchers& matchers, const FileSearch::Chunk& chunk, UnsearchedLines& unsearched,
                         Take&& take)
{
    const qint64 count = chunk.lineCount();
    if (count <= 0)
        return;
    const PatternScan& scan = *matchers.scan;
    const bool choosing = scan.needles && !scan.exact && matchers.chunk;
    if (scan.needles && !choosing) {
        forEachNeedleLine(matchers, chunk, unsearched, take);
        return;
    }
    // Each way below takes what it needs of the lines' starts on the clock, so that the two are
    // weighed on all they cost: the needles only where their candidates stand close together, the
    // chunk and the line by line walks every one.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    const auto cost = [&] {
        return double((Clock::now() - began).count()) / double(std::max<qint64>(chunk.size, 1));
    };
    // The first two chunks try each way; then the way not taken is tried again now and then: the
    // needles one chunk in kRetryEvery, since where their candidates thin out (a log whose first
    // hours alone hold the text) they become far cheaper at once; the chunk matcher one chunk in
    // kRetryEvery times as many as it cost times the needles (up to kMostSeldom), so that its
    // tries cost about one chunk in kRetryEvery of the way taken (a leading .* makes it read every
    // line of a chunk twice, where the needles read a few).
    constexpr qint64 kRetryEvery = 16;
    constexpr double kMostSeldom = 16;
    const qint64 turn = matchers.chunksScanned++;
    const bool needlesCheaper = matchers.needlesCost <= matchers.chunkCost;
    const double dearer = std::max(matchers.needlesCost, matchers.chunkCost);
    const double cheaper = std::max(std::min(matchers.needlesCost, matchers.chunkCost), dearer / kMostSeldom);
    const qint64 retryEvery =
        needlesCheaper ? kRetryEvery * qint64(cheaper > 0 ? dearer / cheaper : 1) : kRetryEvery;
    if (choosing && (turn == 0 || (turn > 1 && (turn % retryEvery == 0) != needlesCheaper))) {
        forEachNeedleLine(matchers, chunk, unsearched, take);
        matchers.needlesCost = cost();
        return;
    }
    chunk.takeEveryStart();
    struct Measure
    {
        Matchers& matchers;
        bool choosing;
        const decltype(cost)& measured;
        ~Measure()
        {
            if (choosing)
                matchers.chunkCost = measured();
        }
    } measure{matchers, choosing, cost};
    qint64 k = 0;
    if (matchers.chunk && chunk.longestLine() <= kLongLine) {
        Pcre2BytesMatcher& matcher = *matchers.chunk;
        // Where a pattern matches most lines this loop runs once a line: the match data and the
        // groups are reached without a call.
        const size_t* ovector = matcher.ovector();
        size_t* groups = matchers.groups.data();
        const size_t groupValues = matchers.groups.size();
        const qint64* starts = chunk.everyStart();
        const size_t size = size_t(chunk.size);
        size_t position = 0;
        // Where a leading .* ties the chunk's match to the lines' starts, it passes over a line
        // whose match begins after a byte that is not UTF-8: such lines are matched on their own.
        qint64 invalidAt = scan.chunk->untiedCode() ? Utf8Check::firstInvalid(chunk.data, 0, chunk.size) : -1;
        const auto matchInvalidLinesBefore = [&](qint64 end) {
            while (invalidAt >= 0 && invalidAt < starts[end]) {
                k = chunk.lineHolding(k, invalidAt);
                const qint64 start = starts[k];
                const qint64 length =
                    LineIndex::textBytes(chunk.data + start, qsizetype(starts[k + 1] - start));
                if (lineMatches(matchers, chunk, k, start, length, unsearched))
                    take(k, start, length, matchers.line->ovector());
                ++k;
                invalidAt = Utf8Check::firstInvalid(chunk.data, starts[k], chunk.size);
            }
        };
        try {
            while (position < size && matcher.matchTied(chunk.data, size, position)) {
                // Most often the match lies on the line the search went on from.
                const qint64 at = qint64(ovector[0]);
                const qint64 hit = at >= starts[k + 1] ? chunk.lineHolding(k, at) : k;
                matchInvalidLinesBefore(hit);
                k = hit;
                if (k >= count)
                    return;
                if (invalidAt >= 0 && invalidAt < starts[k + 1])
                    invalidAt = Utf8Check::firstInvalid(chunk.data, starts[k + 1], chunk.size);
                const qint64 start = starts[k];
                const qint64 next = starts[k + 1];
                const qint64 length = LineIndex::textBytes(chunk.data + start, qsizetype(next - start));
                if (scan.chunkMatchIsLineMatch && qint64(ovector[1]) <= start + length) {
                    // The whole match alone, the most common: its offsets are always set.
                    if (groupValues == 2) {
                        groups[0] = ovector[0] - size_t(start);
                        groups[1] = ovector[1] - size_t(start);
                    } else {
                        for (size_t g = 0; g < groupValues; ++g)
                            groups[g] = ovector[g] == PCRE2_UNSET ? PCRE2_UNSET : ovector[g] - size_t(start);
                    }
                    take(k, start, length, groups);
                } else if (lineMatches(matchers, chunk, k, start, length, unsearched)) {
                    take(k, start, length, matchers.line->ovector());
                }
                ++k;
                position = size_t(next);
            }
            matchInvalidLinesBefore(count);
            return;
        } catch (const Pcre2MatchError&) {
            // A limit reached over the whole chunk: the rest goes line by line, which tells the
            // lines that fail on their own from those that match or not.
        }
    }
    for (; k < count; ++k) {
        const qint64 start = chunk.lineStart(k);
        const qint64 length = chunk.lineLength(k);
        if (lineMatches(matchers, chunk, k, start, length, unsearched))
            take(k, start, length, matchers.line->ovector());
    }
}

// The lines of one chunk that match one search, found without the window walk; safe on any thread.
// The lines a match fails on go to out.unsearched.
void findHits(const FileSearch::Search& search, Matchers& matchers, const FileSearch::Chunk& chunk,
              Found& out)
{
    try {
        forEachMatchingLine(matchers, chunk, out.unsearched,
                            [&](qint64 line, qint64, qint64, const size_t* groups) {
                                out.hits.push_back({line, out.groups.size()});
                                out.groups.insert(out.groups.end(), groups, groups + 2 * search.groupCount);
                            });
    } catch (const CancelledException&) {
        // The run stops before this chunk is handed over.
    }
}

// For a search of anchor windows without line windows: the pattern's hits on every line and the
// lines each anchor pattern matches, on a worker. A match that fails on a line leaves the chunk to
// the line by line walk, which counts the failures the windows let it meet.
void findWindowLines(const FileSearch::Search& search, SearchMatchers& matchers,
                     const FileSearch::Chunk& chunk, const std::vector<Found>& chunkFound, Found& out)
{
    findHits(search, matchers.pattern, chunk, out);
    out.starts.resize(matchers.starts.size());
    out.ends.resize(matchers.ends.size());
    // An anchor whose pattern another search matched in this chunk takes that search's lines.
    const auto linesOf = [&](int source, Matchers& own, std::vector<qint64>& lines) {
        if (source >= 0 && chunkFound[size_t(source)].linesValid) {
            lines = chunkFound[size_t(source)].matchedLines;
            return;
        }
        forEachMatchingLine(own, chunk, out.unsearched,
                            [&](qint64 line, qint64, qint64, const size_t*) { lines.push_back(line); });
    };
    try {
        for (size_t n = 0; n < matchers.starts.size() && out.unsearched.isEmpty(); ++n) {
            linesOf(search.startSources[n], matchers.starts[n], out.starts[n]);
            if (matchers.ends[n].line)
                linesOf(search.endSources[n], matchers.ends[n], out.ends[n]);
        }
    } catch (const CancelledException&) {
        out.walkFailed = true;
    }
    if (!out.unsearched.isEmpty()) {
        out.walkFailed = true;
        out.unsearched.clear();
    }
}

// Keeps the lines a search without windows matched in a chunk, for the anchors whose pattern it is.
void keepLines(const FileSearch::Search& search, const FileSearch::Chunk& chunk, Found& found)
{
    found.linesValid = found.unsearched.isEmpty();
    if (!found.linesValid)
        return;
    if (!search.ordered() && search.replacement.isEmpty()) {
        // The matched hits went to the block whole.
        if (found.block)
            for (qsizetype i = 0; i < found.block->size(); ++i)
                found.matchedLines.push_back(found.block->lineNumber(i) - chunk.firstLine);
        return;
    }
    for (const Found::Hit& hit : found.hits)
        found.matchedLines.push_back(hit.k);
}

// One anchor node's walk over the lines of a chunk where its start or end pattern matched, as
// walkMatchedLines takes them, from both states it may begin the chunk in at once (closed [0], open
// [1]): exits gets the state each leaves the chunk in. Where hits are given (the last anchor node,
// whose window decides), the indices of those that lie in its window go to taken and tried counts
// the lines inside it, for each state.
void walkAnchor(const WalkNode& node, const std::vector<qint64>& starts, const std::vector<qint64>& ends,
                qint64 count, std::array<bool, 2>& exits, const std::vector<Found::Hit>* hits = nullptr,
                std::vector<size_t>* taken = nullptr, qint64* tried = nullptr)
{
    constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    const size_t hitCount = hits ? hits->size() : 0;
    bool open[2] = {false, true};
    size_t s = 0;
    size_t e = 0;
    size_t h = 0;
    qint64 last = -1;
    for (;;) {
        const qint64 nextStart = s < starts.size() ? starts[s] : kNone;
        const qint64 nextEnd = e < ends.size() ? ends[e] : kNone;
        const qint64 nextHit = h < hitCount ? (*hits)[h].k : kNone;
        const qint64 line = std::min({nextStart, nextEnd, nextHit});
        if (line == kNone)
            break;
        const bool opens = nextStart == line;
        const bool closes = node.endAnchor && nextEnd == line;
        s += opens;
        e += nextEnd == line;
        for (int way = 0; way < 2; ++way) {
            if (tried && open[way])
                tried[way] += line - last - 1;
            open[way] = open[way] ? !closes : opens;
            if (tried)
                tried[way] += open[way];
        }
        if (nextHit == line) {
            for (int way = 0; way < 2; ++way)
                if (open[way])
                    taken[way].push_back(h);
            ++h;
        }
        last = line;
    }
    for (int way = 0; way < 2; ++way) {
        if (tried && open[way])
            tried[way] += count - 1 - last;
        exits[size_t(way)] = open[way];
    }
}

// The walk of a search of anchor windows over a chunk the worker matched, done for both states
// each window may begin the chunk in: a window's state at a line follows from its state at the
// chunk's start and its own anchors' lines alone, so the calling thread only picks, in line order,
// what the states the chunk begins in give (deliverWalked).
void walkAhead(const FileSearch::Search& search, const std::shared_ptr<const LineIndex>& index,
               const FileSearch::Chunk& chunk, Found& found)
{
    const size_t anchors = search.anchorNodes.size();
    const qint64 count = chunk.lineCount();
    found.exits.resize(anchors);
    for (size_t n = 0; n + 1 < anchors; ++n)
        walkAnchor(search.nodes[search.anchorNodes[n]], found.starts[n], found.ends[n], count,
                   found.exits[n]);
    std::vector<size_t> taken[2];
    walkAnchor(search.nodes[search.anchorNodes.back()], found.starts[anchors - 1], found.ends[anchors - 1],
               count, found.exits[anchors - 1], &found.hits, taken, found.walkedTried);
    for (const bool open : {false, true}) {
        if (open && taken[1] == taken[0]) {
            found.walkedBlocks[1] = found.walkedBlocks[0];
            found.walkedReplaceErrors[1] = found.walkedReplaceErrors[0];
            break;
        }
        if (taken[open].empty())
            continue;
        auto block = search.newBlock(index, chunk);
        block->reserve(qsizetype(taken[open].size()),
                       search.replacement.isEmpty()
                           ? qsizetype(taken[open].size()) * HitBlock::matchedValues(search.groupCount)
                           : qsizetype(2 * taken[open].size()));
        for (const size_t h : taken[open])
            search.addHit(*block, chunk, found.hits[h].k, found.groups.data() + found.hits[h].groups,
                          found.walkedReplaceErrors[open]);
        block->squeeze();
        found.walkedBlocks[open] = std::move(block);
    }
    found.walked = true;
}

// The block of the hits found, for a search whose hits need no ordering with other records.
std::shared_ptr<const HitBlock> blockOf(const FileSearch::Search& search,
                                        const std::shared_ptr<const LineIndex>& index,
                                        const FileSearch::Chunk& chunk, Found& found)
{
    if (found.hits.empty())
        return nullptr;
    auto block = search.newBlock(index, chunk);
    block->reserve(qsizetype(found.hits.size()),
                   search.replacement.isEmpty()
                       ? qsizetype(found.hits.size()) * HitBlock::matchedValues(search.groupCount)
                       : qsizetype(2 * found.hits.size()));
    for (const Found::Hit& hit : found.hits)
        search.addHit(*block, chunk, hit.k, found.groups.data() + hit.groups, found.replaceError);
    return block;
}

// The block of a chunk's hits for a search without a replacement whose hits need no ordering with
// other records: each hit is taken as it is found, while its line is at hand.
std::shared_ptr<const HitBlock> matchedBlock(const FileSearch::Search& search,
                                             const std::shared_ptr<const LineIndex>& index,
                                             SearchMatchers& matchers, const FileSearch::Chunk& chunk,
                                             Found& found)
{
    HitBlock::MatchedHits& hits = matchers.hits;
    hits.clear();
    // The room of a chunk where every line is a hit, kept from chunk to chunk: no add grows it.
    hits.reserve(chunk.lineCount());
    try {
        forEachMatchingLine(
            matchers.pattern, chunk, found.unsearched,
            // Inlined: a call a hit costs as much as the add.
            [&](qint64 k, qint64 start, qint64 length, const size_t* groups)
                __attribute__((always_inline)) { hits.add(k, start, length, groups); });
    } catch (const CancelledException&) {
        // The run stops before this chunk is handed over.
        return nullptr;
    }
    if (hits.isEmpty())
        return nullptr;
    auto block = search.newBlock(index, chunk);
    block->addMatchedHits(hits);
    return block;
}

struct WalkResult
{
    bool tried = true;
    qint64 extra = -1;
    // The error of an anchor pattern that failed on the line (the anchor then counts as not
    // matched); empty when none did.
    QString error;
};

// Whether an anchor pattern matches the line; a match error is the line's error and no match.
bool anchorMatches(Pcre2BytesMatcher& anchor, const char* data, size_t length, WalkResult& result)
{
    try {
        return anchor.match(data, length);
    } catch (const Pcre2MatchError& e) {
        if (result.error.isEmpty())
            result.error = e.message();
        return false;
    }
}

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
                const bool closes = node.endAnchor && anchorMatches(*node.endAnchor, data, length, result);
                if (closes)
                    state->setFileSearchInAnchorWindow(false);
                insideAnchor = !closes;
            } else {
                const bool opens = anchorMatches(*node.startAnchor, data, length, result);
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

// Adds the extra lines of earlier hits up to line k of the chunk.
void emitExtrasThrough(FileSearch::Search& search, const FileSearch::Chunk& chunk, qint64 k, HitBlock& block)
{
    const qint64 lineNumber = chunk.firstLine + k;
    while (search.extraRemaining > 0 && search.extraNext <= lineNumber) {
        const qint64 e = search.extraNext - chunk.firstLine;
        const qint64 length = chunk.lineLength(e);
        block.addPlain(search.extraNext, chunk.baseOffset + chunk.lineStart(e), length);
        ++search.extraNext;
        --search.extraRemaining;
    }
}

// Adds a hit after the extra lines before it; a plain hit with an extra-lines amount starts taking
// the following lines.
void deliverHit(FileSearch::Search& search, const FileSearch::Chunk& chunk, qint64 k, const size_t* groups,
                qint64 extraAmount, HitBlock& block, QString& replaceError)
{
    emitExtrasThrough(search, chunk, k, block);
    search.addHit(block, chunk, k, groups, replaceError);
    if (search.replacement.isEmpty() && extraAmount > 0) {
        search.extraRemaining = extraAmount;
        search.extraNext = chunk.firstLine + k + 1;
    }
}

// Reads lines first..last into page-aligned memory, or takes them where mapping maps them when it
// holds them all.
bool readChunk(const LineIndex& index, qint64 first, qint64 last, ChunkMemory& memory,
               FileSearch::Chunk& chunk, QString& error, const MappedFile* mapping)
{
    chunk.clear();
    chunk.firstLine = first;
    const qint64 base = index.lineStart(first);
    const qint64 stop = index.lineStop(last);
    if (base < 0 || stop < base) {
        error = QStringLiteral("line %1 is outside the file").arg(first);
        return false;
    }
    chunk.index = &index;
    chunk.count = last - first + 1;
    chunk.baseOffset = base;
    const qint64 alignedBase = base / kPage * kPage;
    const qint64 total = stop - alignedBase;
    if (mapping && mapping->readable(alignedBase) >= total) {
        chunk.data = mapping->data() + base;
    } else {
        char* bytes = memory.reserve(total);
        if (!bytes) {
            error = QStringLiteral("%1 bytes of lines do not fit in memory").arg(total);
            return false;
        }
        const qint64 got = index.readInto(alignedBase, total, bytes);
        if (got < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got < total) {
            error = LineIndex::kShorterMessage;
            return false;
        }
        chunk.data = bytes + (base - alignedBase);
    }
    chunk.size = stop - base;
    // Written over since it was indexed (a shell's ">", a rotation's copy-and-truncate), the file
    // holds other lines at the old offsets: cut there they would be pieces of other lines. So the
    // chunk ends after a line feed, unless it ends the indexed file, and so does every line the
    // searches look at (Chunk).
    if (stop < index.fileSize() && chunk.size > 0 && chunk.data[chunk.size - 1] != '\n') {
        error = LineIndex::kWrittenOverMessage;
        return false;
    }
    return true;
}

// The whole walk of a windowed search over one chunk, on the calling thread.
void scanChunk(FileSearch::Search& search, const std::shared_ptr<const LineIndex>& index,
               const FileSearch::Chunk& chunk, searchStats* stats)
{
    const bool counting = stats && stats->enabled;
    const qint64 count = chunk.lineCount();
    auto block = search.newBlock(index, chunk);
    QString replaceError;
    // Counted here and added once per chunk.
    qint64 tried = 0;
    struct AddTried
    {
        searchStats* stats;
        const qint64& tried;
        ~AddTried()
        {
            if (stats && tried)
                stats->incRgxOps(tried);
        }
    } addTried{counting ? stats : nullptr, tried};
    try {
        for (qint64 k = 0; k < count; ++k) {
            emitExtrasThrough(search, chunk, k, *block);
            const char* data = chunk.lineData(k);
            const size_t length = size_t(chunk.lineLength(k));
            WalkResult walk = walkLine(search.nodes, chunk.firstLine + k, data, length);
            if (walk.tried) {
                ++tried;
                bool matched = false;
                try {
                    matched = search.own.line->match(data, length);
                } catch (const Pcre2MatchError& e) {
                    if (walk.error.isEmpty())
                        walk.error = e.message();
                }
                if (matched)
                    deliverHit(search, chunk, k, search.own.line->ovector(), walk.extra, *block,
                               replaceError);
            }
            if (!walk.error.isEmpty())
                search.unsearched.add(chunk.firstLine + k, walk.error);
        }
        emitExtrasThrough(search, chunk, count - 1, *block);
    } catch (const CancelledException&) {
        // Stopped inside a line: the hits before it stand, and the run ends after this chunk.
        block->squeeze();
        search.deliver(std::move(block));
        return;
    }
    block->squeeze();
    if (search.records)
        block->makeRecords(chunk.data, chunk.baseOffset, chunk.size);
    search.deliver(std::move(block));
    search.reportReplaceError(replaceError);
}

// The walk of a search of anchor windows over one chunk whose lines the workers matched: only the
// lines where the pattern or an anchor pattern matched are visited, since the windows change only
// there; the result is the line by line walk's (walkLine). On the calling thread, in line order.
void walkMatchedLines(FileSearch::Search& search, const std::shared_ptr<const LineIndex>& index,
                      const FileSearch::Chunk& chunk, Found& found, searchStats* stats)
{
    const qint64 count = chunk.lineCount();
    auto block = search.newBlock(index, chunk);
    const size_t anchors = search.anchorNodes.size();
    std::vector<size_t> nextStart(anchors, 0);
    std::vector<size_t> nextEnd(anchors, 0);
    size_t nextHit = 0;
    // Whether the lines since the last visited one lie in a window: the last anchor node decides.
    FileSearchNode* lastAnchor = search.nodes[search.anchorNodes.back()].node;
    bool inside = lastAnchor->fileSearchInAnchorWindow();
    qint64 tried = 0;
    qint64 last = -1;
    QString replaceError;
    constexpr qint64 kNone = std::numeric_limits<qint64>::max();
    const auto at = [](const std::vector<qint64>& lines, size_t next) {
        return next < lines.size() ? lines[next] : kNone;
    };
    for (;;) {
        qint64 line = nextHit < found.hits.size() ? found.hits[nextHit].k : kNone;
        for (size_t n = 0; n < anchors; ++n)
            line = std::min({line, at(found.starts[n], nextStart[n]), at(found.ends[n], nextEnd[n])});
        if (line == kNone)
            break;
        if (inside)
            tried += line - last - 1;
        for (size_t n = 0; n < anchors; ++n) {
            const WalkNode& node = search.nodes[search.anchorNodes[n]];
            const bool opens = at(found.starts[n], nextStart[n]) == line;
            const bool closes = node.endAnchor && at(found.ends[n], nextEnd[n]) == line;
            nextStart[n] += opens;
            nextEnd[n] += at(found.ends[n], nextEnd[n]) == line;
            if (node.node->fileSearchInAnchorWindow()) {
                if (closes)
                    node.node->setFileSearchInAnchorWindow(false);
                inside = !closes;
            } else {
                if (opens)
                    node.node->setFileSearchInAnchorWindow(true);
                inside = opens;
            }
        }
        tried += inside;
        if (nextHit < found.hits.size() && found.hits[nextHit].k == line) {
            if (inside) {
                emitExtrasThrough(search, chunk, line, *block);
                deliverHit(search, chunk, line, found.groups.data() + found.hits[nextHit].groups,
                           search.walkExtra, *block, replaceError);
            }
            ++nextHit;
        }
        last = line;
    }
    if (inside)
        tried += count - 1 - last;
    emitExtrasThrough(search, chunk, count - 1, *block);
    block->squeeze();
    if (search.records)
        block->makeRecords(chunk.data, chunk.baseOffset, chunk.size);
    search.deliver(std::move(block));
    search.reportReplaceError(replaceError);
    if (stats && stats->enabled && tried)
        stats->incRgxOps(tried);
}

// Hands over what the worker's walk of a chunk gave for the states the windows begin it in, and
// leaves each window in the state it ends the chunk in. On the calling thread, in line order.
void deliverWalked(FileSearch::Search& search, const FileSearch::Chunk& chunk, Found& found,
                   searchStats* stats)
{
    const bool open = search.nodes[search.anchorNodes.back()].node->fileSearchInAnchorWindow();
    for (size_t n = 0; n < search.anchorNodes.size(); ++n) {
        FileSearchNode* node = search.nodes[search.anchorNodes[n]].node;
        node->setFileSearchInAnchorWindow(found.exits[n][node->fileSearchInAnchorWindow()]);
    }
    const std::shared_ptr<const HitBlock>& block = found.walkedBlocks[open];
    if (block && search.records)
        block->makeRecords(chunk.data, chunk.baseOffset, chunk.size);
    search.deliver(block);
    search.reportReplaceError(found.walkedReplaceErrors[open]);
    if (stats && stats->enabled && found.walkedTried[open])
        stats->incRgxOps(found.walkedTried[open]);
}

} // namespace

void FileSearch::run(qint64 startLine, qint64 endLine, searchStats* stats)
{
    const qint64 first = std::max<qint64>(startLine, 0);
    const qint64 last = std::min(endLine, mIndex->getMaxFileLine() - 1);
    if (mSearches.empty() || first > last)
        return;

    bool anyOrdered = false;
    for (const auto& search : mSearches)
        anyOrdered = anyOrdered || search->ordered();
    // However the run ends, the gathered hits go out.
    struct Flush
    {
        std::vector<std::unique_ptr<Search>>& searches;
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
            search->startSources[n] = sourceOf(node.startText);
            if (node.endAnchor)
                search->endSources[n] = sourceOf(node.endText);
        }
    }

    struct ChunkWork
    {
        Chunk chunk;
        ChunkMemory memory; // used when the calling thread reads the chunk after the workers
        QString readError;
        bool read = false;
        bool mapped = false;
        std::vector<Found> found; // per search
    };
    const int workers = scanWorkers();
    // One thread reads the file where it is mapped, without copying it; several would wait on each
    // other's page faults, and copy instead.
    const MappedFile* mapping = workers == 1 ? mIndex->mapped() : nullptr;
    // A file cut short under the mapping reads as zeros there: the searches fail as on a short read.
    const auto cutShort = [&](const ChunkWork& work) { return work.mapped && mapping->changed(); };
    const auto failAll = [&](qint64 chunkFirst, const QString& error) {
        for (auto& search : mSearches)
            if (!search->failed)
                search->fail(QStringLiteral("Issuing with scanning the file [%1:%2]%3")
                                 .arg(chunkFirst)
                                 .arg(chunkFirst + kChunkLines)
                                 .arg(error));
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
    std::vector<ChunkMemory> workerMemory(static_cast<size_t>(workers));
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
                for (Found& found : work.found)
                    found.clear();
                work.read = false;
                work.mapped = false;
                if (stopped())
                    continue;
                const qint64 chunkFirst = first + (waveStart + c) * kChunkLines;
                const qint64 chunkLast = std::min(chunkFirst + kChunkLines - 1, last);
                ChunkMemory& memory = anyOrdered ? work.memory : workerMemory[size_t(worker)];
                work.read =
                    readChunk(*mIndex, chunkFirst, chunkLast, memory, work.chunk, work.readError, mapping);
                if (!work.read)
                    continue;
                work.mapped = mapping && work.chunk.data == mapping->data() + work.chunk.baseOffset;
                // A window walk on the calling thread goes over every line.
                if (walksEveryLine)
                    work.chunk.takeEveryStart();
                const qint64 lines = work.chunk.lineCount();
                // The searches without windows first: an anchor may take the lines of one.
                for (size_t turn = 0; turn < 2 * mSearches.size(); ++turn) {
                    const size_t s = turn % mSearches.size();
                    const Search& search = *mSearches[s];
                    if (search.failed || (search.windowed && !search.anchorsOnly) ||
                        search.windowed != (turn >= mSearches.size()))
                        continue;
                    Found& found = work.found[s];
                    if (search.windowed) {
                        findWindowLines(search, own[s], work.chunk, work.found, found);
                        if (!found.walkFailed && search.walksAhead())
                            walkAhead(search, mIndex, work.chunk, found);
                        continue;
                    }
                    if (!search.ordered() && search.replacement.isEmpty()) {
                        found.block = matchedBlock(search, mIndex, own[s], work.chunk, found);
                    } else {
                        findHits(search, own[s].pattern, work.chunk, found);
                        if (!search.ordered())
                            found.block = blockOf(search, mIndex, work.chunk, found);
                    }
                    if (search.records && found.block)
                        found.block->makeRecords(work.chunk.data, work.chunk.baseOffset, work.chunk.size);
                    if (search.feedsAnchors)
                        keepLines(search, work.chunk, found);
                    if (stats && stats->enabled)
                        stats->incRgxOps(lines);
                }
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
            if (!work.read) {
                failAll(first + (waveStart + c) * kChunkLines, work.readError);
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
                Found& found = work.found[s];
                if (search.windowed) {
                    if (found.walked)
                        deliverWalked(search, work.chunk, found, stats);
                    else if (search.anchorsOnly && !found.walkFailed)
                        walkMatchedLines(search, mIndex, work.chunk, found, stats);
                    else
                        scanChunk(search, mIndex, work.chunk, stats);
                    continue;
                }
                if (search.ordered()) {
                    auto block = search.newBlock(mIndex, work.chunk);
                    for (const Found::Hit& hit : found.hits)
                        deliverHit(search, work.chunk, hit.k, found.groups.data() + hit.groups,
                                   search.fixedExtra, *block, found.replaceError);
                    emitExtrasThrough(search, work.chunk, work.chunk.lineCount() - 1, *block);
                    block->squeeze();
                    if (search.records)
                        block->makeRecords(work.chunk.data, work.chunk.baseOffset, work.chunk.size);
                    found.block = std::move(block);
                }
                search.deliver(std::move(found.block));
                search.reportReplaceError(found.replaceError);
                search.unsearched.add(found.unsearched);
            }
            if (cutShort(work)) {
                failAll(work.chunk.firstLine, LineIndex::kShorterMessage);
                return;
            }
            releaseMapped(work);
            if (!anyActive)
                return;
        }
    }
}
