#include "results/ResultsFrameLayout.h"

#include "results/LineManager.h"

#include <cmath>

qint64 ResultsFrameLayout::displayableRows(double height, qint64 hScrollBarHeight, double lineHeight)
{
    if (!(lineHeight > 0) || !std::isfinite(lineHeight))
        return 0;
    return qint64(std::trunc((height - double(hScrollBarHeight) - 4) / lineHeight));
}

double ResultsFrameLayout::possibleDisplayWidth(double width, qint64 vScrollBarWidth, double textWidth)
{
    // A width not yet measured must never turn into an infinite or undefined count of characters.
    if (!(textWidth > 0) || !std::isfinite(textWidth))
        return 0;
    return (width - 3.0 * double(vScrollBarWidth)) / textWidth;
}

qint64 ResultsFrameLayout::lineNumberWidth(qint64 digits, double textWidth)
{
    return qint64(std::trunc(double(digits + 4) * textWidth));
}

qint64 ResultsFrameLayout::wrapWidth(double width, qint64 vScrollBarWidth, qint64 digits, double textWidth)
{
    const double fit = possibleDisplayWidth(width, vScrollBarWidth, textWidth);
    if (!(fit > 0))
        return qint64(std::trunc(fit));
    const double beside = (width - double(lineNumberWidth(digits, textWidth))) / textWidth;
    return qint64(std::trunc(std::min(fit, beside)));
}

std::pair<qint64, qint64> ResultsFrameLayout::visibleRange(qint64 n, qint64 rows, qint64 v)
{
    if (n <= 0)
        return {0, -1};
    v = std::max<qint64>(0, v);
    if (v + rows >= n)
        return {std::max<qint64>(0, n - 1 - rows), n - 1};
    return {v, v + rows};
}

std::pair<qint64, qint64> ResultsFrameLayout::rangeOverlap(qint64 a, qint64 b, qint64 c, qint64 d)
{
    if (b < c)
        return {-1, -1};
    if (a > d)
        return {-2, -2};
    if (a >= c && b <= d)
        return {0, 0};
    if (a >= c)
        return {0, b - d};
    if (b <= d)
        return {c - a, 0};
    return {c - a, b - d};
}

ResultsFrame ResultsFrameLayout::layout(const Input& input)
{
    ResultsFrame frame;
    frame.possibleDisplayableLines = displayableRows(input.height, input.hScrollBarHeight, input.lineHeight);
    frame.possibleDisplayLineWidth =
        qint64(std::trunc(possibleDisplayWidth(input.width, input.vScrollBarWidth, input.textWidth)));
    const LineManager* lines = input.lines;
    if (!lines || lines->getNumVScrollLines() == 0 || !input.measure)
        return frame;

    const auto [first, last] =
        visibleRange(lines->getNumVScrollLines(), frame.possibleDisplayableLines, input.vScroll);
    frame.first = first;
    frame.last = last;
    frame.lineNumberWidth = lineNumberWidth(lines->getMaxEntryLineNumWidth(), input.textWidth);
    // The characters that can show: those that fit, plus as many again as the number column has
    // pixels, so a proportional font never leaves the right edge short.
    const qint64 visibleChars =
        std::max<qint64>(0, frame.possibleDisplayLineWidth) + frame.lineNumberWidth + 1;
    const qint64 hScroll = std::max<qint64>(0, input.hScroll);
    const double textArea = input.width - double(frame.lineNumberWidth);
    // Characters that take no room (combining accents, the joiners of an emoji sequence) can leave
    // a full window short of the right edge: such a row takes more, up to this many times as many.
    constexpr qint64 kMostWindows = 64;
    const auto shownText = [](const QString& text) {
        // A tab is drawn as one blank: the painter would take it to a tab stop counted from the
        // part's own start, so a colour would move the text after it and a wrapped row would run
        // past the edge.
        return text.contains(QLatin1Char('\t')) ? QString(text).replace(QLatin1Char('\t'), QLatin1Char(' '))
                                                : text;
    };

    lines->readRows(first, last);
    double y = input.lineHeight;
    qint64 lastNumber = 0;
    for (qint64 i = first; i <= last; ++i) {
        qint64 window = std::max<qint64>(1, visibleChars);
        LineBreakDownPtr record = lines->visibleSubLine(i, hScroll, hScroll + window);
        // The window may give a unit more or less where it meets a character of two units.
        while (record->subLineEndIdx - record->subLineStartIdx >= window - 1 &&
               window < kMostWindows * std::max<qint64>(1, visibleChars) &&
               input.measure(shownText(record->subLineText)) < textArea) {
            window *= 2;
            record = lines->visibleSubLine(i, hScroll, hScroll + window);
        }
        ResultsFrameRow row;
        row.baseline = int(std::trunc(y));
        const qint64 number = record->lineNum + 1;
        if (number != lastNumber) {
            row.number = QString::number(number);
            lastNumber = number;
        }
        double x = 0;
        for (qsizetype k = 0; k < record->subLineTextPartsText.size(); ++k) {
            const QString& text = record->subLineTextPartsText.at(k);
            if (text.isEmpty())
                continue;
            const PartColours colours = PartColours::of(record->subLineTextPartsMeta.value(k));
            ResultsFramePart part;
            part.text = shownText(text);
            part.x = x;
            part.width = input.measure(part.text);
            part.fore = colours.text.value_or(input.fore);
            if (colours.back)
                part.back = Color(colours.back->red(), colours.back->green(), colours.back->blue());
            x += std::trunc(part.width);
            row.parts.append(std::move(part));
        }
        DynamicDataViewerLineXYBounds box;
        box.lineDesc = record->originalLineDesc;
        box.topLeftX = double(frame.lineNumberWidth);
        box.topLeftY = row.baseline - input.lineHeight + 1;
        box.bottomRightX = input.width;
        box.bottomRightY = row.baseline;
        frame.bounds.append(std::move(box));
        y = row.baseline + input.lineHeight;
        frame.rows.append(std::move(row));
    }
    return frame;
}
