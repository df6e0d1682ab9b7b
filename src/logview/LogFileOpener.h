#pragma once

#include "logview/LogLineSource.h"
#include "platform/BackgroundJob.h"

#include <QString>
#include <functional>
#include <memory>

class DynamicBuffer;

// What opening a log file yields: the buffer the rest of the system shares, and the view of it
// that the canvases read.
struct OpenedLogFile
{
    std::shared_ptr<DynamicBuffer> buffer;
    std::shared_ptr<LogLineSource> source;
};

namespace LogFileOpener {

// Builds the buffer of a file on the calling (worker) thread, reporting progress in the state and
// stopping when it is cancelled. Throws RuntimeException with a message for the user on failure;
// returns an empty result when cancelled.
OpenedLogFile open(const QString& path, BackgroundJob::State& state);
// Builds the new index of an open buffer for File ▸ Reload, reporting progress and stopping when
// cancelled; the buffer changes only when the returned step runs, which the UI thread does once the
// reload is still wanted. Throws RuntimeException; returns an empty step when cancelled.
std::function<void()> reload(const OpenedLogFile& file, BackgroundJob::State& state);

// Replaces how files are opened (tests open in-memory files); an empty function restores the
// real buffer.
using OpenFunction = std::function<OpenedLogFile(const QString&, BackgroundJob::State&)>;
void setOpenFunction(OpenFunction function);

} // namespace LogFileOpener
