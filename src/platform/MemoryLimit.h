#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// How much more memory this process may take before the system, or the control group it runs in,
// runs out and the kernel kills it. The kernel gives no warning before that, so long work watches
// this figure and stops itself in time.
namespace MemoryLimit {

// Reads a text file of the system (/proc, /sys); an empty text when it cannot.
using Reader = std::function<QByteArray(const QString& path)>;

// Bytes still free for this process: the system's available memory, and each memory limit of the
// process's control group (version 1 or 2, every level up to the root) less what that group uses
// without the page cache it can drop. The smallest of these; -1 when none can be read.
qint64 availableBytes(const Reader& read = {});

// Below this many bytes free a run should stop: a gigabyte, or a quarter of what was free when it
// started when that was less.
qint64 stopBelow(qint64 availableAtStart);

} // namespace MemoryLimit
