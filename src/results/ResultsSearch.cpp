#include "results/ResultsSearch.h"

#include "platform/ParallelFor.h"
#include "platform/Pcre2Regex.h"
#include "results/ResultsSearchIndex.h"

namespace {

// Below this many lines the search runs on the calling thread alone.
constexpr qint64 kSerialBelow = 20000;
// How many lines ahead the search asks the memory for the lines it reads next.
constexpr qint64 kPrefetchAhead = 8;
// Past this share of lines passing the signatures, the lines are read in order instead.
constexpr double kMostLines = 0.4;

} // namespace

std::vector<qint64> ResultsSearch::find(const ManagedLines& lines, const QString& pattern,
                                        const ResultsSearchIndex* index)
{
    const std::shared_ptr<const Pcre2Regex> regex = Pcre2Regex::compile(pattern, 0, true);
    const std::vector<const LineDescriptor*>& all = lines.index();
    const qint64 count = qint64(all.size());
    std::optional<ResultsSearchIndex::Mask> required = index && index->isFor(lines) && index->size() == count
                                                           ? ResultsSearchIndex::requiredMask(pattern)
                                                           : std::nullopt;
    if (required && index->passRate(*required) > kMostLines)
        required.reset();
    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    std::vector<std::vector<qint64>> found(static_cast<size_t>(workers));
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
        Pcre2Matcher matcher(regex);
        std::vector<qint64>& mine = found[size_t(worker)];
        const auto test = [&](qint64 i, const LineDescriptor* line) {
            try {
                if (matcher.match(line->lineText))
                    mine.push_back(i);
            } catch (const RegexException&) {
                // A match the engine could not finish is no hit; the search goes on.
            }
        };
        if (!required) {
            for (qint64 i = begin; i < end; ++i) {
                // The lines and their texts lie all over the heap: ask for them well before they are read.
                if (i + 2 * kPrefetchAhead < end)
                    __builtin_prefetch(all[size_t(i + 2 * kPrefetchAhead)]);
                if (i + kPrefetchAhead < end)
                    __builtin_prefetch(all[size_t(i + kPrefetchAhead)]->lineText.constData());
                test(i, all[size_t(i)]);
            }
            return;
        }
        // The signatures are read in order; the lines that pass are then read with the same look ahead.
        std::vector<std::pair<qint64, const LineDescriptor*>> candidates;
        for (qint64 i = begin; i < end; ++i)
            if (index->mayMatch(i, *required))
                candidates.emplace_back(i, all[size_t(i)]);
        const size_t n = candidates.size();
        for (size_t k = 0; k < n; ++k) {
            if (k + 2 * kPrefetchAhead < n)
                __builtin_prefetch(candidates[k + 2 * kPrefetchAhead].second);
            if (k + kPrefetchAhead < n)
                __builtin_prefetch(candidates[k + kPrefetchAhead].second->lineText.constData());
            test(candidates[k].first, candidates[k].second);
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
