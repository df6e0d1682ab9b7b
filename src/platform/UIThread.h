#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

// Windows, controls and message boxes belong to the user-interface thread. Every entry point that
// reaches a widget calls check() first, so a worker that strays there gets a
// ThreadAccessingUIException instead of a crash deep inside Qt.
namespace UIThread {
bool isCurrent();
// Throws ThreadAccessingUIException naming what was reached when called off the UI thread.
void check(const QString& what);

// Runs work on the user-interface thread and returns when it has returned; on that thread, runs it
// at once. A failure of work is raised here. The wait gives up once stop (when given) reads 1: the
// user-interface thread may itself be waiting for this thread (a run's Cancel, a close); work not
// begun by then is dropped, and work begun finishes on its own, so it must hold copies, not
// references to the caller's stack. Returns whether work ran to its end.
bool callAndWait(const std::function<void()>& work, const std::atomic<qint64>* stop = nullptr);
} // namespace UIThread
