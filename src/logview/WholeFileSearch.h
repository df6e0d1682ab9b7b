#pragma once

#include "logview/LogLineSource.h"
#include "platform/BackgroundJob.h"

#include <QString>
#include <vector>

// The main window's whole-file search: one pattern over every line of the open file, through the
// file's one byte scan (the buffer's doSearch). The result is the hit line numbers in ascending
// order: a number per hit, never a copy of the line, with the notice of the lines a match failed on.
namespace WholeFileSearch {

// Throws RegexException for a pattern that does not compile and RuntimeException for a read
// failure. Returns what was found so far when cancelled.
FoundLines run(const LogLineSource& source, const QString& pattern, BackgroundJob::State& state);

} // namespace WholeFileSearch
