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
// The largest size in points a font is made in: a stored size may be any whole number, and far
// beyond this the font engines measure nonsense (a negative height).
constexpr qint64 kLargestPointSize = 1000;
// The font for a preferred name and size in points: size 0 or below keeps the default size, and
// an empty name or "System" the default family.
QFont fontFor(const QString& name, qint64 pointSize);

// The font a line view measures and draws with: base with the family when one is named and the
// size in points (at most kLargestPointSize) when it is above 0, preferring fixed-width glyphs.
QFont lineViewFont(const QFont& base, const QString& name, qint64 pointSize);
// A line view's character cell in that font: the font's height plus the spacing between lines,
// and the advance of one character.
struct LineCell
{
    double height = 0;
    double width = 0;
};
LineCell lineCell(const QFont& font, qint64 lineSpacing);
} // namespace FontUtils
