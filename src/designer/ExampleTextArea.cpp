/*
 * Tests a text against a fixed pattern table and works out where the area sits in its window. The
 * classifier keeps no state between calls beyond the table, which is built once.
 */
#include "designer/ExampleTextArea.h"

#include "platform/Pcre2Regex.h"

const QList<ExampleTextArea::NamedPattern>& ExampleTextArea::selectionPatterns()
{
    // A function-local static, built on the first call, so the reference handed out stays valid
    // for later callers.
    static const QList<NamedPattern> kPatterns = {
        {QStringLiteral("Whole Numbers"), QStringLiteral("^\\d+$")},
        {QStringLiteral("Decimal Numbers"), QStringLiteral("^\\d*\\.\\d+$")},
        {QStringLiteral("Whole Or Decimal Numbers"), QStringLiteral("^\\d*(\\.\\d+)?$")},
        {QStringLiteral("Neg, Pos, Whole/Decimal Numbers"), QStringLiteral("^-?\\d*(\\.\\d+)?$")},
        {QStringLiteral("Whole Or Decimal Or Fraction"),
         QStringLiteral("^[-]?[0-9]+[,.]?[0-9]*([\\/][0-9]+[,.]?[0-9]*)*$")},
        {QStringLiteral("Word no spaces"), QStringLiteral("^[a-zA-Z]+$")},
        {QStringLiteral("Words with spaces"), QStringLiteral("^[a-zA-Z\\s]+$")},
    };
    return kPatterns;
}

ExampleTextArea::ExampleTextArea(QWidget* parent) : DesktopTextArea(parent) {}

QStringList ExampleTextArea::doSelectionHeuristics(const QString& text)
{
    QStringList hits;
    // The patterns overlap, so the loop does not stop at the first hit: "12" returns four
    // patterns, those for whole, whole or decimal, signed, and fraction.
    for (const NamedPattern& named : selectionPatterns()) {
        Pcre2Matcher matcher(Pcre2Regex::compile(named.pattern));
        if (matcher.match(text))
            hits.append(named.pattern);
    }
    return hits;
}

double ExampleTextArea::GlobalLeft() const
{
    double left = x();
    // The walk stops before the window, whose own x is a screen position and must stay out of the
    // sum.
    for (const QWidget* parent = parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget())
        left += parent->x();
    return left;
}

double ExampleTextArea::GlobalTop() const
{
    double top = y();
    for (const QWidget* parent = parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget())
        top += parent->y();
    return top;
}
