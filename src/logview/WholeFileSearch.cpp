#include "logview/WholeFileSearch.h"

#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"

#include <exception>
#include <thread>

namespace {

// Parts smaller than this are not worth a thread of their own.
constexpr qint64 kLinesPerThread = 200000;

} // namespace

std::vector<qint64> WholeFileSearch::run(const LogLineSource& source,
                                         const std::shared_ptr<const Pcre2Regex>& regex,
                                         BackgroundJob::State& state, int threads)
{
    const qint64 lines = source.lineCount();
    state.total.store(lines);
    if (lines <= 0)
        return {};
    if (threads <= 0) {
        threads = int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, 8u));
        threads = int(std::clamp<qint64>(lines / kLinesPerThread, 1, threads));
    }
    threads = int(std::min<qint64>(threads, lines));

    std::vector<std::vector<qint64>> parts{size_t(threads)};
    std::vector<std::exception_ptr> failures{size_t(threads)};
    auto searchPart = [&](int part) {
        const qint64 first = lines * part / threads;
        const qint64 last = lines * (part + 1) / threads - 1;
        try {
            Pcre2Matcher matcher(regex);
            qint64 sinceReport = 0;
            source.scanLines(
                first, last,
                [&](qint64 line, const QString& text) {
                    if (matcher.match(text))
                        parts[size_t(part)].push_back(line);
                    if (++sinceReport == 4096) {
                        state.done.fetch_add(sinceReport, std::memory_order_relaxed);
                        sinceReport = 0;
                    }
                    return true;
                },
                state.cancel);
            state.done.fetch_add(sinceReport, std::memory_order_relaxed);
        } catch (...) {
            failures[size_t(part)] = std::current_exception();
            state.cancel.store(true);
        }
    };

    std::vector<std::thread> workers;
    for (int part = 1; part < threads; ++part)
        workers.emplace_back(searchPart, part);
    searchPart(0);
    for (std::thread& worker : workers)
        worker.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }

    std::vector<qint64> hits;
    size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    hits.reserve(total);
    for (const auto& part : parts)
        hits.insert(hits.end(), part.begin(), part.end());
    return hits;
}
