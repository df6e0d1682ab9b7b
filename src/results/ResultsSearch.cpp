#include "results/ResultsSearch.h"

#include "platform/ParallelFor.h"
#include "platform/Pcre2Regex.h"
#include "results/ResultsSearchIndex.h"

namespace {

// Below this many lines the search runs on the calling thread alone.
constexpr qint64 kSerialBelow = 20000;
// How many lines ahead the search asks the memory for the lines it reads next.
constexpr qint64 kPrefetchAhead = 8;

} // namespace

std::vector<qint64> ResultsSearch::find(const ResultLines& lines, const QString& pattern,
                                        const ResultsSearchIndex* index)
{
    const std::shared_ptr<const Pcre2Regex> regex = Pcre2Regex::compile(pattern, 0, true);
    const std::vector<const LineDescriptor*>& all = lines.index();
    const qint64 count = qint64(all.size());
    const std::optional<ResultsSearchIndex::Mask> required =
        index && index->isFor(lines) && index->size() == count ? ResultsSearchIndex::requiredMask(pattern)
                                                               : std::nullopt;
    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    std::vector<std::vector<qint64>> found(static_cast<size_t>(workers));
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
        Pcre2Matcher matcher(regex);
        std::vector<qint64>& mine = found[size_t(worker)];
        // The lines to read: all of them, or those whose signature allows a match.
        std::vector<qint64> candidates;
        if (required) {
            for (qint64 i = begin; i < end; ++i)
                if (index->mayMatch(i, *required))
                    candidates.push_back(i);
        }
        const qint64 n = required ? qint64(candidates.size()) : end - begin;
        const auto lineAt = [&](qint64 k) { return required ? candidates[size_t(k)] : begin + k; };
        for (qint64 k = 0; k < n; ++k) {
            // The lines and their texts lie all over the heap: ask for them well before they are read.
            if (k + 2 * kPrefetchAhead < n)
                __builtin_prefetch(all[size_t(lineAt(k + 2 * kPrefetchAhead))]);
            if (k + kPrefetchAhead < n)
                __builtin_prefetch(all[size_t(lineAt(k + kPrefetchAhead))]->lineText.constData());
            const qint64 i = lineAt(k);
            try {
                if (matcher.match(all[size_t(i)]->lineText))
                    mine.push_back(i);
            } catch (const RegexException&) {
                // A match the engine could not finish is no hit; the search goes on.
            }
        }
    });
    std::vector<qint64> hits;
    size_t total = 0;
    for (const auto& part : found)
        total += part.size();
    hits.reserve(total);
    for (const auto& part : found)
        hits.insert(hits.end(), part.begin(), part.end());
    return hits;
}
