#pragma once

#include "platform/Color.h"

#include <QString>

// What the settings windows start from: the font and the colours of the main window's log view as
// last applied (the preferences, while no main window exists).
namespace MainViewFormat {
QString fontName();
qint64 fontSize();
// The colours of the appearance in force.
Color foreColor();
Color backColor();
} // namespace MainViewFormat
