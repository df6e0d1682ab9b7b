#include "results/ResultsSearch.h"

#include "logfile/HitBlock.h"
#include "platform/Cpu.h"
#include "platform/ParallelFor.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Regex.h"
#include "platform/RequiredLiterals.h"
#include "platform/TextBuffers.h"
#include "results/ResultsSearchIndex.h"

#include <atomic>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Below this many lines the search runs on the calling thread alone.
constexpr qint64 kSerialBelow = 20000;
// Lines a worker takes at a time, the parts of the index: a worker slowed by other work on the
// machine takes fewer parts.
constexpr qint64 kPartLines = ResultsSearchIndex::kPartLines;
// Past this share of lines passing the signatures, the lines are read in order instead.
constexpr double kMostLines = 0.4;

// Bytes of the first lines that read as the file holds them, to tell the literal's rare bytes.
QByteArray sampleOf(const ManagedLines& lines)
{
    constexpr qsizetype kSampleLines = 64;
    QByteArray sample;
    ManagedLines::Reader reader(lines);
    for (qsizetype i = 0; i < std::min(kSampleLines, lines.size()); ++i) {
        SourceBytes bytes;
        if (reader.bytes(i, bytes))
            sample.append(bytes.data, bytes.length);
    }
    return sample;
}

// The first of the places from i on where a step found the literal's first and last characters at
// which it stands whole, -1 when none: both holds two bits per character, as a byte mask of 16-bit
// compares gives.
inline qsizetype wholeAt(unsigned both, const char16_t* s, qsizetype i, const char16_t* literal,
                         size_t middleBytes)
{
    for (; both != 0; both &= both - 1, both &= both - 1)
        if (const qsizetype at = i + qsizetype(__builtin_ctz(both) / 2);
            std::memcmp(s + at + 1, literal + 1, middleBytes) == 0)
            return at;
    return -1;
}

#if defined(__x86_64__)
// The steps of LiteralFinder::indexIn sixteen characters at a time, from place i on while a whole
// step fits; i ends where the steps stopped.
__attribute__((target("avx2"))) qsizetype inSixteens(const char16_t* s, qsizetype n, const char16_t* literal,
                                                     qsizetype m, qsizetype& i)
{
    const __m256i firsts = _mm256_set1_epi16(short(literal[0]));
    const __m256i lasts = _mm256_set1_epi16(short(literal[m - 1]));
    const size_t middleBytes = size_t(std::max<qsizetype>(0, m - 2)) * sizeof(char16_t);
    for (; i + m - 1 + 16 <= n; i += 16) {
        const __m256i starts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + m - 1));
        const unsigned both = unsigned(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi16(starts, firsts), _mm256_cmpeq_epi16(ends, lasts))));
        if (const qsizetype at = both != 0 ? wholeAt(both, s, i, literal, middleBytes) : -1; at >= 0)
            return at;
    }
    return -1;
}
#endif

} // namespace

ResultsSearch::LiteralFinder::LiteralFinder(QString literal) : mLiteral(std::move(literal)) {}

qsizetype ResultsSearch::LiteralFinder::indexIn(QStringView text) const
{
    const qsizetype m = mLiteral.size();
    const qsizetype n = text.size();
    if (m == 0)
        return 0;
    if (n < m)
        return -1;
    const auto* s = reinterpret_cast<const char16_t*>(text.utf16());
    const auto* literal = reinterpret_cast<const char16_t*>(mLiteral.utf16());
    const char16_t first = literal[0];
    const char16_t last = literal[m - 1];
    // The characters between the first and the last, compared where both of those stand.
    const size_t middleBytes = size_t(std::max<qsizetype>(0, m - 2)) * sizeof(char16_t);
    qsizetype i = 0;
#if defined(__x86_64__)
    if (hasAvx2())
        if (const qsizetype at = inSixteens(s, n, literal, m, i); at >= 0)
            return at;
#endif
#if defined(__SSE2__)
    const __m128i firsts = _mm_set1_epi16(short(first));
    const __m128i lasts = _mm_set1_epi16(short(last));
    for (; i + m - 1 + 8 <= n; i += 8) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
        const unsigned both = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(starts, firsts), _mm_cmpeq_epi16(ends, lasts))));
        if (const qsizetype at = both != 0 ? wholeAt(both, s, i, literal, middleBytes) : -1; at >= 0)
            return at;
    }
#endif
    for (; i + m <= n; ++i)
        if (s[i] == first && s[i + m - 1] == last && std::memcmp(s + i + 1, literal + 1, middleBytes) == 0)
            return i;
    return -1;
}

std::optional<ResultsSearch::ByteFinder> ResultsSearch::ByteFinder::of(const QString& literal,
                                                                       const QByteArray& sample)
{
    if (literal.isEmpty() || !QtPrivate::isAscii(literal))
        return std::nullopt;
    return ByteFinder(LiteralScan({literal.toLatin1()}, false, sample), literal.size());
}

qsizetype ResultsSearch::ByteFinder::indexIn(const SourceBytes& line)
{
    const qint64 end = line.position + line.length;
    // What was looked at tells about the line unless the literal stood before it there.
    if (line.file != mFile || line.position < mFrom || end > mTo || (mAt >= 0 && mAt < line.position)) {
        const qint64 at = mScan.find(line.data, line.readable, 0);
        mFile = line.file;
        mFrom = line.position;
        mTo = line.position + line.readable;
        mAt = at < 0 ? -1 : line.position + at;
    }
    return mAt >= 0 && mAt + mSize <= end ? qsizetype(mAt - line.position) : -1;
}

std::vector<qint64> ResultsSearch::find(const ManagedLines& lines, const QString& pattern,
                                        const ResultsSearchIndex* index, const std::atomic<bool>* cancel,
                                        UnsearchedLines* unsearched)
{
    // The offset limit lets a long line's match be cut into runs, with the cancel asked between.
    const std::shared_ptr<const Pcre2Regex> regex =
        Pcre2Regex::compile(pattern, PCRE2_USE_OFFSET_LIMIT, true);
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const qint64 count = lines.size();
    if (index && !(index->isFor(lines) && index->size() == count))
        index = nullptr;
    // The signatures are of the texts the lines had when the index was made; a line of a file
    // changed since reads as the message of that, which a pattern that matches the message finds.
    if (index) {
        Pcre2Matcher matcher(regex);
        try {
            if (matcher.match(HitBlock::changedMessage()) || matcher.match(HitBlock::shorterMessage()))
                index = nullptr;
        } catch (const Pcre2MatchError&) {
            index = nullptr;
        }
    }
    // An index still being made waits while the lines are read; its parts made so far are used.
    std::optional<ResultsSearchIndex::Hold> hold;
    if (index && !index->isComplete())
        hold.emplace(*index);
    std::optional<ResultsSearchIndex::Mask> required =
        index ? ResultsSearchIndex::requiredMask(pattern) : std::nullopt;
    if (required && index->passRate(*required) > kMostLines)
        required.reset();
    // The longest text every match holds is looked for first; the engine reads only the lines that
    // hold it, and none at all when the pattern is that text.
    std::optional<LiteralFinder> finder;
    // Lines that read as the file holds them are looked at in its bytes first, undecoded.
    std::optional<ByteFinder> byteFinder;
    {
        QString longest;
        for (const QString& run : ResultsSearchIndex::requiredLiterals(pattern))
            if (run.size() > longest.size())
                longest = run;
        if (!longest.isEmpty()) {
            finder.emplace(longest);
            byteFinder = ByteFinder::of(longest, sampleOf(lines));
        }
    }
    const bool plain = finder && RequiredLiterals::isPlainText(pattern);
    // Every match begins with the text looked for first: the engine starts where it first stands,
    // not at the line's start.
    const bool startsAtFinder = finder && RequiredLiterals::leading(pattern) == finder->literal();
    // An ASCII line's text is its bytes, one character each: the 8-bit engine reads them where they
    // are and tells the same as the text's, with no text made.
    std::shared_ptr<const Pcre2Bytes> bytesRegex;
    if (!plain) {
        try {
            bytesRegex = Pcre2Bytes::compile(pattern);
        } catch (const RegexException&) {
            // Only the text's engine takes it.
        }
    }

    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    const qint64 parts = (count + kPartLines - 1) / kPartLines;
    std::vector<std::vector<qint64>> found(static_cast<size_t>(parts));
    std::vector<UnsearchedLines> failed(static_cast<size_t>(parts));
    std::atomic<qint64> nextPart{0};
    std::atomic<bool> stopped{false};
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        const HitBlock::MappedReads mapped;
        std::optional<Pcre2Matcher> matcher;
        std::optional<Pcre2BytesMatcher> bytesMatcher;
        const auto stop = [&] { return cancelled() || stopped.load(std::memory_order_relaxed); };
        if (!plain) {
            matcher.emplace(regex);
            matcher->setStop(stop);
        }
        if (bytesRegex) {
            bytesMatcher.emplace(bytesRegex);
            bytesMatcher->setStop(stop);
        }
        ManagedLines::Reader reader(lines);
        std::optional<ByteFinder> bytesFinder = byteFinder;
        std::vector<qint64> candidates;
        QString decoded;
        for (qint64 part = nextPart.fetch_add(1); part < parts && !stopped.load(std::memory_order_relaxed);
             part = nextPart.fetch_add(1)) {
            const qint64 begin = part * kPartLines;
            const qint64 end = std::min(count, begin + kPartLines);
            std::vector<qint64>& mine = found[size_t(part)];
            UnsearchedLines& mineFailed = failed[size_t(part)];
            // Lines made one record each are read in their records, with no call per line.
            qsizetype recordsEnd = 0;
            const std::shared_ptr<SearchDescriptor>* records = reader.records(begin, recordsEnd);
            if (records && recordsEnd < end)
                records = nullptr;
            const auto matched = [&](qint64 i, auto&& match) {
                try {
                    if (match())
                        mine.push_back(i);
                } catch (const CancelledException&) {
                    stopped.store(true, std::memory_order_relaxed);
                } catch (const Pcre2MatchError& e) {
                    // The line counts as not matched; the search goes on.
                    mineFailed.add(lines.lineNumber(i), e.message());
                }
            };
            // every: all lines are read, one after another; else the few the index lets pass, each
            // looked at alone.
            const auto test = [&](qint64 i, bool every) {
                if (records) {
                    const QString& text = HitBlock::textOf(records[i - begin], decoded);
                    const qsizetype at = finder ? finder->indexIn(text) : 0;
                    if (at < 0)
                        return;
                    if (plain)
                        mine.push_back(i);
                    else
                        matched(i, [&] { return matcher->match(text, startsAtFinder ? at : 0); });
                    return;
                }
                SourceBytes bytes;
                const bool onBytes = (bytesFinder || bytesMatcher) && reader.bytes(i, bytes);
                if (onBytes) {
                    if (!every)
                        bytes.readable = bytes.length;
                    const qsizetype at = bytesFinder ? bytesFinder->indexIn(bytes) : 0;
                    if (at < 0)
                        return;
                    if (plain) {
                        mine.push_back(i);
                        return;
                    }
                    if (bytesMatcher && TextBuffers::isAscii(bytes.data, bytes.length)) {
                        matched(i, [&] {
                            return bytesMatcher->match(bytes.data, size_t(bytes.length),
                                                       startsAtFinder ? size_t(at) : 0);
                        });
                        return;
                    }
                }
                // The bytes at hand are the text's: decoded here, not read again.
                const QString& text =
                    onBytes ? HitBlock::decode(bytes.data, bytes.length, decoded) : reader.text(i);
                // Where the literal stands in the bytes is not where it stands in a text decoded from more.
                qsizetype at = 0;
                if ((!onBytes || !bytesFinder) && finder && (at = finder->indexIn(text)) < 0)
                    return;
                if (plain) {
                    mine.push_back(i);
                    return;
                }
                matched(i, [&] { return matcher->match(text, startsAtFinder ? at : 0); });
            };
            const auto scan = [&](size_t n, bool every, auto positionOf) {
                for (size_t k = 0; k < n && !stopped.load(std::memory_order_relaxed); ++k) {
                    if (cancelled()) {
                        stopped.store(true, std::memory_order_relaxed);
                        break;
                    }
                    test(positionOf(k), every);
                }
            };
            if (!required || !index->partMade(part)) {
                scan(size_t(end - begin), true, [&](size_t k) {
                    if (records)
                        HitBlock::prefetchRecordsAfter(records, qsizetype(k), end - begin);
                    return begin + qint64(k);
                });
                continue;
            }
            // Only the index's words of the bits the pattern requires are read, then the lines that pass.
            candidates.clear();
            index->candidates(part, *required, candidates);
            // The lines that pass lie apart: those close together in the file are read in one read,
            // and a line in memory is asked for hop by hop, well before it is read.
            // Hop h of line k + (kPrefetchHops - h) * kHopAhead is asked for at k.
            constexpr size_t kHopAhead = 8;
            constexpr int kHops = ManagedLines::Reader::kPrefetchHops;
            size_t readUpTo = 0;
            scan(candidates.size(), false, [&](size_t k) {
                if (records) {
                    for (int hop = 0; hop < kHops; ++hop)
                        if (const size_t ahead = k + size_t(kHops - hop) * kHopAhead;
                            ahead < candidates.size())
                            HitBlock::prefetchRecordHop(records[candidates[ahead] - begin], hop);
                    return candidates[k];
                }
                if (k >= readUpTo)
                    readUpTo =
                        k + size_t(reader.readAhead(candidates.data() + k, qsizetype(candidates.size() - k)));
                for (int hop = 0; hop < kHops; ++hop)
                    if (const size_t ahead = k + size_t(kHops - hop) * kHopAhead; ahead < candidates.size())
                        reader.prefetch(candidates[ahead], hop);
                return candidates[k];
            });
        }
    });
    if (cancelled())
        throw CancelledException(QStringLiteral("The search was cancelled"));
    if (unsearched)
        for (const UnsearchedLines& part : failed)
            unsearched->add(part);
    std::vector<qint64> hits;
    size_t total = 0;
    for (const auto& part : found)
        total += part.size();
    hits.reserve(total);
    for (const auto& part : found)
        hits.insert(hits.end(), part.begin(), part.end());
    return hits;
}
