/*
 * Builds three kinds of measure, each a function that gives the advance of one UTF-16 unit, with a
 * key that identifies those advances. WrapIndex compares key and budget to tell whether its cached
 * pieces still hold.
 */
#include "logview/WrapMeasure.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <array>
#include <memory>

WrapMeasure WrapMeasure::columns(qsizetype width)
{
    WrapMeasure measure;
    measure.budget = double(width);
    measure.advance = [](QStringView text, qsizetype i) { return text[i].isLowSurrogate() ? 0.0 : 1.0; };
    // A constant is enough: the width sits in the budget, which sameAs compares separately.
    measure.key = 1;
    return measure;
}

WrapMeasure WrapMeasure::fixedPitch(double budget, double textWidth, qsizetype tabSize)
{
    WrapMeasure measure;
    measure.budget = budget;
    measure.advance = [textWidth, tabSize](QStringView text, qsizetype i) {
        const QChar c = text[i];
        if (c.isLowSurrogate())
            return 0.0;
        return c == u'\t' ? textWidth * double(tabSize) : textWidth;
    };
    measure.key = qHashMulti(2, textWidth, tabSize);
    return measure;
}

WrapMeasure WrapMeasure::forFont(const QFont& font, const QString& tabText)
{
    // Plain ASCII is measured once; anything else as it comes, a surrogate pair as one glyph.
    struct Advances
    {
        QFontMetricsF metrics;
        std::array<double, 128> ascii{};
        double tab = 0;
    };
    // Shared, so copies of the measure use one table, which lives as long as the last copy of the
    // function.
    auto advances = std::make_shared<Advances>(Advances{QFontMetricsF(font), {}, 0});
    // The same range as the lookup below; the slots outside it stay 0 and are not read.
    for (int c = 32; c < 127; ++c)
        advances->ascii[size_t(c)] = advances->metrics.horizontalAdvance(QChar(c));
    advances->tab = advances->metrics.horizontalAdvance(tabText);

    WrapMeasure measure;
    measure.advance = [advances](QStringView text, qsizetype i) {
        const QChar c = text[i];
        if (c == u'\t')
            return advances->tab;
        if (c.unicode() >= 32 && c.unicode() < 127)
            return advances->ascii[c.unicode()];
        if (c.isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            return 0.0;
        // The whole pair is measured at its high half and the low half adds 0, so the glyph's
        // width counts once.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return advances->metrics.horizontalAdvance(text.mid(i, 2).toString());
        return advances->metrics.horizontalAdvance(c);
    };
    measure.key = qHashMulti(3, font.key(), tabText);
    return measure;
}
