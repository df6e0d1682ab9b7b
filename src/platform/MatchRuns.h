#pragma once

#include "platform/Exceptions.h"

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <functional>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

// A long subject matched a run of start positions at a time under PCRE2's offset limit, with a stop
// asked between runs: a pattern can be cheap at each start and still take minutes over a long line
// without reaching the match limit. Shared by the byte matcher of the file scan and the text
// matcher; sizes are in bytes and taken in code units of unitBytes each.
namespace MatchRuns {

// Subjects from here on are cut into runs.
constexpr qint64 kSplitFromBytes = 64 * 1024;
// A run first spans about this many bytes of work (start positions times the bytes after them), so
// that even a pattern that reads to the end from every start comes back soon; then it grows while
// runs come back fast and shrinks when they do not. The sizes change only how often PCRE2 is called.
constexpr qint64 kFirstRunWorkBytes = qint64(1) << 26;
constexpr qint64 kLongestRunBytes = qint64(1) << 24;
constexpr auto kFastRun = std::chrono::milliseconds(10);
constexpr auto kSlowRun = std::chrono::milliseconds(100);

// Whether a match of unitsLeft code units is cut into runs: only with a stop to ask, and only for a
// pattern whose result runs of starts keep (splitsStarts).
inline bool cuts(const std::function<bool()>& stop, bool splitsStarts, qint64 unitsLeft, int unitBytes)
{
    return stop && splitsStarts && unitsLeft >= kSplitFromBytes / unitBytes;
}

// Matches [from, length) in runs: insideCharacter(k) tells a limit that falls inside a character,
// setLimit(limit) sets PCRE2's offset limit (PCRE2_UNSET again at the end), matchFrom(start) is one
// PCRE2 match. Returns the code of the last match; throws CancelledException when stop says so.
// A search that fails for the starts up to a limit goes on from that limit (a character start,
// where the whole search would try next); the limit is tried twice, with one result.
template <typename InsideCharacter, typename SetLimit, typename MatchFrom>
int match(qint64 length, qint64 from, int unitBytes, const std::function<bool()>& stop,
          InsideCharacter&& insideCharacter, SetLimit&& setLimit, MatchFrom&& matchFrom)
{
    struct Unlimit
    {
        SetLimit& set;
        ~Unlimit() { set(PCRE2_UNSET); }
    } unlimit{setLimit};
    const qint64 longest = kLongestRunBytes / unitBytes;
    qint64 run = std::clamp<qint64>(kFirstRunWorkBytes / unitBytes / (length - from), 1, longest);
    for (;;) {
        if (stop())
            throw CancelledException(QStringLiteral("The search was cancelled"));
        qint64 limit = std::min(length, from + run);
        while (limit < length && insideCharacter(limit))
            ++limit;
        setLimit(PCRE2_SIZE(limit));
        const auto began = std::chrono::steady_clock::now();
        const int rc = matchFrom(from);
        const auto took = std::chrono::steady_clock::now() - began;
        if (rc != PCRE2_ERROR_NOMATCH || limit >= length)
            return rc;
        from = limit;
        if (took < kFastRun)
            run = std::min(run * 2, longest);
        else if (took > kSlowRun)
            run = std::max<qint64>(run / 4, 1);
    }
}

} // namespace MatchRuns
