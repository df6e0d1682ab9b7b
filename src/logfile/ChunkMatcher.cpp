#include "logfile/ChunkMatcher.h"

ChunkMatcher ChunkMatcher::of(const PatternScan& scan, const MatchWays& ways,
                              const std::function<bool()>& stop)
{
    ChunkMatcher matchers;
    if (!scan.line)
        return matchers;
    matchers.scan = &scan;
    matchers.ways = &ways;
    matchers.line = std::make_unique<Pcre2BytesMatcher>(scan.line);
    matchers.line->setStop(stop);
    // A chunk's match finds the next hit among many short lines and is asked very often: it is not
    // cut into runs (a per-call cost on every hit). A chunk that holds a long line is matched line by
    // line, where the stop is asked.
    if (scan.chunk)
        matchers.chunk = std::make_unique<Pcre2BytesMatcher>(scan.chunk);
    matchers.groups.resize(size_t(2 * scan.groupCount));
    return matchers;
}
