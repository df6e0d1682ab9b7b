#pragma once

#include <QColor>

// Yellow with a transparency of 224 of 255, laid over the text of a hit line in every view of lines:
// the log view, the zoom view and the results viewer.
inline const QColor kHitBandColor(255, 255, 0, 255 - 224);
