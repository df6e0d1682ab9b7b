#pragma once

#include <QString>

// Windows, controls and message boxes belong to the user-interface thread. Every entry point that
// reaches a widget calls check() first, so a worker that strays there gets a
// ThreadAccessingUIException instead of a crash deep inside Qt.
namespace UIThread {
bool isCurrent();
// Throws ThreadAccessingUIException naming what was reached when called off the UI thread.
void check(const QString& what);
} // namespace UIThread
