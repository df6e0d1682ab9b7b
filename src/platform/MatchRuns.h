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
// matcher; sizes are in bytes and taken in code units of unitBytes each. The sizes of the runs change
// only how often PCRE2 is called, never what it finds: it counts its match limit, and its other
// limits, for each start alone, so a run reaches one at the start the whole match does.
namespace MatchRuns {

// Subjects from here on are cut into runs.
constexpr qint64 kSplitFromBytes = 64 * 1024;
// What a whole match of a subject just too short to be cut may cost: every start reading to its end.
constexpr qint64 kUncutWorkBytes = kSplitFromBytes * kSplitFromBytes / 2;
// A run first spans about kFirstRunWorkBytes of work (start positions times the bytes after them),
// so that even a pattern that reads to the end from every start comes back soon; on a subject not
// much longer than kSplitFromBytes up to kUncutWorkBytes, so that the time of a match grows with the
// subject's length and leaps nowhere. Then a run grows while runs come back fast and shrinks when
// they do not.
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

// The start positions of the first run over unitsLeft code units.
inline qint64 firstRun(qint64 unitsLeft, int unitBytes)
{
    const qint64 bytesLeft = std::max<qint64>(unitsLeft * unitBytes, 1);
    const qint64 work = std::max(kFirstRunWorkBytes, kUncutWorkBytes / bytesLeft * kSplitFromBytes);
    return std::clamp<qint64>(work / bytesLeft / unitBytes, 1, kLongestRunBytes / unitBytes);
}

// The start positions of the run after one of run positions that took took, the run before that
// having had before positions and taken beforeTook. Within one call PCRE2's JIT skips the starts
// that a failed start has shown cannot match (.+ and the like at a pattern's start): there a call
// costs about its first start, whatever its number of starts, and a run cut smaller costs about as
// much as the one before it. Such runs grow, as cutting them more would only add first starts.
inline qint64 nextRun(qint64 run, std::chrono::steady_clock::duration took, qint64 before,
                      std::chrono::steady_clock::duration beforeTook, qint64 longest)
{
    if (took < kFastRun)
        return std::min(run * 2, longest);
    // A slow run of as many starts as the one before tells nothing of the two: the next has twice as
    // many, and how long it takes tells.
    if (run == before)
        return took > kSlowRun ? std::min(run * 2, longest) : run;
    const bool callsCostMost =
        (run < before && took * 2 > beforeTook) || (run > before && took * 2 < beforeTook * 3);
    if (callsCostMost)
        return std::min(run * 4, longest);
    if (took > kSlowRun)
        return std::max<qint64>(run / 4, 1);
    return run;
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
    qint64 run = firstRun(length - from, unitBytes);
    qint64 before = run;
    std::chrono::steady_clock::duration beforeTook{};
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
        const qint64 next = nextRun(run, took, before, beforeTook, longest);
        before = run;
        beforeTook = took;
        run = next;
    }
}

} // namespace MatchRuns
