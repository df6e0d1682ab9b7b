/*
 * Picks an installed fixed-width family and builds fonts and cell sizes from stored names and
 * sizes. The overloads that take a list decide from that list alone, while the others fetch the
 * installed families first.
 */
#include "app/FontUtils.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace FontUtils {

namespace {
// Both the fallback answer of getFixedSizeFont and the name fontFor treats as "keep the default
// family", so the result of one can go straight into the other.
const QString kSystemFont = QStringLiteral("System");
const QStringList kCandidates = {QStringLiteral("Monospace"), QStringLiteral("Fixed"),
                                 QStringLiteral("Courier New"), QStringLiteral("PT Mono")};
} // namespace

QStringList installedFamilies()
{
    // The font database needs the GUI application; the empty list makes getFixedSizeFont answer
    // "System".
    if (!qGuiApp)
        return {};
    return QFontDatabase::families();
}

bool isFontAvailable(const QString& name, const QStringList& installed)
{
    for (const QString& family : installed) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isFontAvailable(const QString& name)
{
    return isFontAvailable(name, installedFamilies());
}

QString getFixedSizeFont(const QStringList& installed)
{
    // List order is the preference, and the candidate's own spelling is returned, not the
    // installed one's.
    for (const QString& candidate : kCandidates) {
        if (isFontAvailable(candidate, installed))
            return candidate;
    }
    return kSystemFont;
}

QString getFixedSizeFont()
{
    return getFixedSizeFont(installedFamilies());
}

QFont fontFor(const QString& name, qint64 pointSize)
{
    QFont font = qGuiApp ? QGuiApplication::font() : QFont();
    if (!name.isEmpty() && name.compare(kSystemFont, Qt::CaseInsensitive) != 0) {
        font.setFamilies({name});
        // Should the family be missing, the hint steers Qt's substitute towards fixed-width
        // glyphs.
        font.setStyleHint(QFont::TypeWriter);
    }
    if (pointSize > 0)
        font.setPointSize(int(qMin(pointSize, kLargestPointSize)));
    // The limit applies before the narrowing to int: 5000000000 becomes 1000 instead of wrapping
    // around.
    return font;
}

QFont lineViewFont(const QFont& base, const QString& name, qint64 pointSize)
{
    QFont font = base;
    if (!name.isEmpty())
        font.setFamily(name);
    if (pointSize > 0)
        font.setPointSizeF(double(qMin(pointSize, kLargestPointSize)));
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    return font;
}

LineCell lineCell(const QFont& font, qint64 lineSpacing)
{
    // One "A" stands for every glyph, which holds only for fixed-width fonts. A height of 17.5
    // with spacing 2 gives a cell 19.5 high.
    const QFontMetricsF metrics(font);
    return {metrics.height() + double(lineSpacing), metrics.horizontalAdvance(QStringLiteral("A"))};
}

} // namespace FontUtils
