/*
 * Publishes the line count as the job's total, then passes the job's cancel and done members to
 * the source's scan.
 */
#include "logview/WholeFileSearch.h"

FoundLines WholeFileSearch::run(const LogLineSource& source, const QString& pattern,
                                BackgroundJob::State& state)
{
    const qint64 lines = source.lineCount();
    state.total.store(lines);
    if (lines <= 0)
        return {};
    return source.findLines(pattern, state.cancel, state.done);
}
