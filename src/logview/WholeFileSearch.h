#pragma once

#include "logview/LogLineSource.h"
#include "platform/BackgroundJob.h"

#include <memory>
#include <vector>

class Pcre2Regex;

// One pattern over every line of the open file, on worker threads that each read their own part
// of the file through their own reader. The result is the hit line numbers in ascending order:
// a number per hit, never a copy of the line.
namespace WholeFileSearch {

// Throws RegexException for a match error and IOException for a read failure. Returns what was
// found so far when cancelled. threads 0 picks a count from the machine.
std::vector<qint64> run(const LogLineSource& source, const std::shared_ptr<const Pcre2Regex>& regex,
                        BackgroundJob::State& state, int threads = 0);

} // namespace WholeFileSearch
