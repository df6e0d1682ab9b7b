#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Choosing a fixed-width font that is installed on this machine.
namespace FontUtils {
// The first installed of "Monospace", "Fixed", "Courier New" and "PT Mono", else "System".
QString getFixedSizeFont();
QString getFixedSizeFont(const QStringList& installedFamilies);
// Whether a font of that name (letter case ignored) is installed.
bool isFontAvailable(const QString& name);
bool isFontAvailable(const QString& name, const QStringList& installedFamilies);
// The installed font families (empty before the GUI application exists).
QStringList installedFamilies();
// The font for a preferred name and size in points: size 0 keeps the default size, and an empty
// name or "System" the default family.
QFont fontFor(const QString& name, qint64 pointSize);
} // namespace FontUtils
