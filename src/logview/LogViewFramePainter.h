#pragma once

#include "logview/LogViewLayout.h"

#include <QColor>

class QPainter;

namespace LogViewFramePainter {

// Draws a laid-out frame's rows (line numbers at x 0, texts at the number column's edge) and then
// its hit bands over them; the first line's row in its own colour.
void paint(QPainter& painter, const LogViewFrame& frame, const QColor& text, const QColor& firstLine);

} // namespace LogViewFramePainter
