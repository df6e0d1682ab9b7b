#include "logview/LogViewLayout.h"

#include "app/StringUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Characters worth keeping for a row of this width: enough for the narrowest glyphs of a
// proportional font, so eliding never walks a line of megabytes.
qsizetype rowCapacity(double width, double textWidth)
{
    if (textWidth <= 0 || !std::isfinite(width))
        return 4096;
    const double characters = std::max(0.0, width) / textWidth;
    return qsizetype(std::min(characters * 4.0 + 16.0, 1.0e6));
}

// The measure rows are wrapped to: the given one, or fixed-pitch characters, over the text area.
WrapMeasure rowMeasure(const WrapMeasure& given, double textArea, double textWidth, qsizetype tabWidth)
{
    if (!(textWidth > 0) && !given.isValid())
        return WrapMeasure::columns(LogViewLayout::kMinWrapWidth);
    WrapMeasure measure = given.isValid() ? given : WrapMeasure::fixedPitch(0, textWidth, tabWidth);
    measure.budget = textArea;
    return measure;
}

} // namespace

qint64 LogViewLayout::displayableRows(double height, double lineHeight)
{
    if (!(lineHeight > 0) || !(height > 0))
        return 0;
    return qint64(std::trunc(height / lineHeight));
}

qint64 LogViewLayout::wrapWidth(double width, double textWidth)
{
    if (!(textWidth > 0))
        return 0;
    return qint64(std::trunc((width - kRightMargin) / textWidth));
}

qint64 LogViewLayout::lineNumberColumnWidth(qint64 lineCount, double textWidth)
{
    const qint64 digits = QString::number(lineCount).size();
    return qint64(std::trunc(double(digits + 2) * textWidth));
}

qint64 LogViewLayout::vScrollMaximum(qint64 lineCount, qint64 displayableLines)
{
    const qint64 maximum = qint64(std::trunc(double(lineCount) - double(displayableLines) * 0.5));
    return std::max<qint64>(0, maximum);
}

namespace {

// The rows the lines from the unwrapped bound's top line to the end take (half a view, or the
// whole of a short file): the wrapped bound gives them the same.
qint64 tailRoom(qint64 lineCount, qint64 displayableLines)
{
    const qint64 halfView = displayableLines - qint64(std::trunc(double(displayableLines) * 0.5));
    return std::max(lineCount - LogViewLayout::vScrollMaximum(lineCount, displayableLines), halfView);
}

} // namespace

qint64 LogViewLayout::wrappedTailLines(qint64 lineCount, qint64 displayableLines)
{
    // One line more than fits unwrapped: the first that does not fit ends the count.
    return std::clamp<qint64>(tailRoom(lineCount, displayableLines) + 1, 0, std::max<qint64>(0, lineCount));
}

qint64 LogViewLayout::wrappedVScrollMaximum(qint64 lineCount, qint64 displayableLines,
                                            const QList<LogLine>& tail, const WrapMeasure& measure)
{
    const qint64 plain = vScrollMaximum(lineCount, displayableLines);
    if (lineCount <= 0 || tail.isEmpty())
        return plain;
    const qint64 room = tailRoom(lineCount, displayableLines);
    qint64 top = lineCount;
    qint64 used = 0;
    for (qsizetype i = tail.size() - 1; i >= 0 && top > 0; --i) {
        const QStringView text(tail[i].lineText);
        // Counted only as far as the room: a line of megabytes costs no more than a short one.
        qint64 rows = 1;
        for (qsizetype pos = 0; !text.isEmpty() && used + rows <= room;) {
            pos = pieceEnd(text, pos, measure);
            if (pos >= text.size())
                break;
            ++rows;
        }
        if (used + rows > room)
            break;
        used += rows;
        --top;
    }
    // A last line too long for the room is itself the top line, stepped through row by row.
    return std::max(plain, std::min(top, lineCount - 1));
}

qsizetype LogViewLayout::cutWindow(QStringView text, qsizetype pos, qsizetype window)
{
    const qsizetype lowest = window / 2 - 1;
    for (qsizetype i = window - 1; i >= lowest; --i) {
        if (StringUtils::isBreakCharacter(text[pos + i]))
            return pos + i;
    }
    return pos + window;
}

qsizetype LogViewLayout::pieceEnd(QStringView text, qsizetype pos, qsizetype width)
{
    width = std::max(width, kMinWrapWidth);
    if (text.size() - pos <= width)
        return text.size();
    return cutWindow(text, pos, width);
}

qsizetype LogViewLayout::pieceEnd(QStringView text, qsizetype pos, const WrapMeasure& measure)
{
    // Rounding of the summed advances must not drop a character that fits exactly.
    const double budget = measure.budget + 1e-6;
    double used = 0;
    qsizetype window = 0;
    while (pos + window < text.size()) {
        const double advance = measure.advance(text, pos + window);
        if (used + advance > budget)
            break;
        used += advance;
        ++window;
    }
    if (pos + window >= text.size())
        return text.size();
    // A surrogate pair stays whole.
    if (window > 1 && text[pos + window - 1].isHighSurrogate())
        --window;
    window = std::max<qsizetype>(window, 1);
    // Below four characters a break could leave an empty piece: the window is cut whole.
    if (window < kMinWrapWidth)
        return pos + window;
    return cutWindow(text, pos, window);
}

QList<qsizetype> LogViewLayout::pieceStarts(QStringView text, qsizetype width, qsizetype maxPieces)
{
    QList<qsizetype> starts{0};
    qsizetype pos = 0;
    while (maxPieces < 0 || starts.size() < maxPieces) {
        const qsizetype end = pieceEnd(text, pos, width);
        if (end >= text.size())
            break;
        starts.append(end);
        pos = end;
    }
    if (maxPieces >= 0 && starts.size() > maxPieces)
        starts.resize(maxPieces);
    return starts;
}

qsizetype LogViewLayout::countPieces(QStringView text, qsizetype width)
{
    qsizetype count = 1;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = pieceEnd(text, pos, width);
        if (end >= text.size())
            return count;
        ++count;
        pos = end;
    }
}

QString LogViewLayout::displayText(QStringView piece, const QString& tabSpaces, qint64 hScroll,
                                   qsizetype maxChars)
{
    QString out;
    if (maxChars <= 0)
        return out;
    const qsizetype tabSize = tabSpaces.size();
    qint64 skip = std::max<qint64>(0, hScroll);
    qsizetype i = 0;
    // Skip the offset in expanded characters; a tab cut in the middle leaves its tail.
    while (i < piece.size() && skip > 0) {
        if (piece[i] == u'\t') {
            if (skip < tabSize) {
                out += QStringView(tabSpaces).mid(qsizetype(skip));
                skip = 0;
                ++i;
                break;
            }
            skip -= tabSize;
        } else {
            --skip;
        }
        ++i;
    }
    for (; i < piece.size() && out.size() < maxChars; ++i) {
        if (piece[i] == u'\t')
            out += tabSpaces;
        else
            out += piece[i];
    }
    if (out.size() > maxChars)
        out.truncate(maxChars);
    return out;
}

LogViewFrame LogViewLayout::layoutLogView(const Input& in)
{
    LogViewFrame frame;
    frame.possibleDisplayableLines = displayableRows(in.height, in.lineHeight);
    frame.vScrollMaximum = vScrollMaximum(in.lineCount, frame.possibleDisplayableLines);
    frame.lineNumberWidth = in.previousLineNumberWidth;
    if (in.fileOpen)
        frame.lineNumberWidth = lineNumberColumnWidth(in.lineCount, in.textWidth);
    if (!in.lineNumbers)
        frame.lineNumberWidth = 0;
    // Text is drawn right of the number column and must end before whatever covers the view's
    // right edge: only that width is the wrap width.
    const double visibleWidth = in.width - std::max(0.0, in.coveredRight);
    const double textRight = visibleWidth - kRightMargin;
    const double textArea = std::max(0.0, textRight - double(frame.lineNumberWidth));
    frame.possibleDisplayLineWidth = wrapWidth(textArea + kRightMargin, in.textWidth);
    if (!(in.lineHeight > 0))
        return frame;

    // A row that is not wrapped runs on to the view's width less the margin, counted from where
    // its text starts, and is shortened there; only wrapped rows must fit the visible text area,
    // as nothing would bring back what they leave out.
    const double unwrappedWidth = std::max(0.0, in.width - kRightMargin);
    const qsizetype wrappedCapacity = rowCapacity(textArea, in.textWidth);
    const qsizetype unwrappedCapacity = rowCapacity(unwrappedWidth, in.textWidth);
    const WrapMeasure measure = rowMeasure(in.measure, textArea, in.textWidth, in.tabSpaces.size());
    if (in.wrap)
        frame.vScrollMaximum =
            wrappedVScrollMaximum(in.lineCount, frame.possibleDisplayableLines, in.tail, measure);
    const int step = int(std::floor(in.lineHeight));
    int y = int(std::trunc(in.lineHeight));

    for (qsizetype i = 0; i < in.lines.size() && in.height > y; ++i) {
        const LogLine& line = in.lines[i];
        const QStringView text(line.lineText);
        const bool wrapped = in.wrap && !text.isEmpty();

        qsizetype pieceTotal = 1;
        qsizetype start = 0;
        WrapIndex localWrap;
        WrapIndex* topWrap = in.topLineWrap ? in.topLineWrap : &localWrap;
        if (wrapped && i == 0) {
            if (!topWrap->isFor(line.lineNumber, line.lineText, measure))
                topWrap->reset(line.lineNumber, line.lineText, measure);
            // Count only as far as the rows on screen need: a longer line reports more pieces as
            // the view steps down it.
            const qint64 rowsOnScreen = frame.possibleDisplayableLines + 2;
            pieceTotal = topWrap->countUpTo(qsizetype(std::max<qint64>(0, in.microStart) + rowsOnScreen));
            if (pieceTotal >= 2) {
                frame.topLineWrapped = true;
                frame.midStep = pieceTotal;
                start = qsizetype(std::max<qint64>(0, in.microStart));
            }
        }

        LineXYBounds box;
        box.lineDesc = line;
        box.topLeftX = double(frame.lineNumberWidth);
        box.topLeftY = double(y) - in.lineHeight;

        // Walk the pieces from the first drawn one; rows past the bottom edge only move y on.
        qsizetype pos = 0;
        bool drawsNothing = false;
        if (start > 0) {
            if (start >= pieceTotal)
                drawsNothing = true;
            else
                pos = topWrap->pieceStart(start);
        }
        qsizetype rowsOfLine = 0;
        while (!drawsNothing) {
            const qsizetype end = wrapped ? pieceEnd(text, pos, measure) : text.size();
            LogViewRow row;
            row.baseline = y;
            if (rowsOfLine == 0 && frame.lineNumberWidth > 0)
                row.number = QString::number(line.lineNumber + 1);
            row.text = displayText(text.mid(pos, end - pos), in.tabSpaces, in.hScroll,
                                   wrapped ? wrappedCapacity : unwrappedCapacity);
            if (in.elide && !row.text.isEmpty())
                row.text = in.elide(row.text, wrapped ? textArea : unwrappedWidth);
            frame.rows.append(row);
            ++rowsOfLine;
            y = int(std::trunc(y + in.lineHeight));
            if (end >= text.size())
                break;
            pos = end;
            if (y >= in.height + in.lineHeight) {
                // Below the edge: the top line's box still spans all its pieces, from the count;
                // any other line's box simply ends beyond the edge.
                if (i == 0 && pieceTotal >= 2)
                    y += int(std::max<qsizetype>(0, pieceTotal - start - rowsOfLine)) * step;
                else
                    y = int(std::trunc(y + in.lineHeight));
                break;
            }
        }

        box.bottomRightX = textRight;
        box.bottomRightY = qint64(std::trunc(double(y) - in.lineHeight));
        frame.bounds.append(box);

        if (in.hasHits && in.isHit && in.isHit(line.lineNumber)) {
            frame.hitBands.append(
                QRectF(box.topLeftX, double(in.lineSpacing) + box.topLeftY, textRight - box.topLeftX,
                       double(in.lineSpacing) * 0.5 + (double(box.bottomRightY) - box.topLeftY)));
        }
    }
    return frame;
}

LogViewFrame LogViewLayout::layoutZoom(const ZoomInput& in)
{
    LogViewFrame frame;
    frame.lineNumberWidth = qint64(in.numberColumnWidth);
    const double lineStep = in.textHeight + 5.0;
    const double textRight = in.width - kRightMargin;
    // The rows are drawn right of the numbers: that is all the room a piece has.
    const double textArea = std::max(0.0, textRight - in.numberColumnWidth);
    const QString tab = QStringLiteral("    ");
    const WrapMeasure measure = rowMeasure(in.measure, textArea, in.textWidth, tab.size());
    // As in the log view: only wrapped rows fit right of the numbers.
    const double unwrappedWidth = std::max(0.0, textRight);
    const qsizetype wrappedCapacity = rowCapacity(textArea, in.textWidth);
    const qsizetype unwrappedCapacity = rowCapacity(unwrappedWidth, in.textWidth);
    int y = int(std::trunc(lineStep));

    for (qsizetype i = 0; i < in.lines.size() && y < in.height; ++i) {
        const LogLine& line = in.lines[i];
        const QStringView text(line.lineText);
        const bool wrapped = in.wrap && !text.isEmpty();
        const double left = in.numberColumnWidth;
        const double top = double(y) - lineStep;
        qsizetype pos = 0;
        bool firstRow = true;
        for (;;) {
            const qsizetype end = wrapped ? pieceEnd(text, pos, measure) : text.size();
            if (y < in.height + lineStep) {
                LogViewRow row;
                row.baseline = y;
                row.firstLine = i == 0;
                if (firstRow && in.numberColumnWidth > 0)
                    row.number = QString::number(line.lineNumber + 1);
                row.text = displayText(text.mid(pos, end - pos), tab, 0,
                                       wrapped ? wrappedCapacity : unwrappedCapacity);
                if (in.elide && !row.text.isEmpty())
                    row.text = in.elide(row.text, wrapped ? textArea : unwrappedWidth);
                frame.rows.append(row);
            }
            firstRow = false;
            y = int(std::trunc(y + lineStep));
            if (end >= text.size() || y >= in.height + lineStep)
                break;
            pos = end;
        }
        LineXYBounds box;
        box.lineDesc = line;
        box.topLeftX = left;
        box.topLeftY = top;
        box.bottomRightX = textRight;
        box.bottomRightY = qint64(std::trunc(double(y) - lineStep));
        frame.bounds.append(box);
        if (in.hasHits && in.isHit && in.isHit(line.lineNumber))
            frame.hitBands.append(
                QRectF(left, top + 5.0, textRight - left, double(box.bottomRightY) - top + 2.5));
    }
    return frame;
}

const LineXYBounds* LogViewLayout::lineAt(const QList<LineXYBounds>& bounds, double x, double y)
{
    for (const LineXYBounds& box : bounds) {
        if (box.contains(x, y))
            return &box;
    }
    return nullptr;
}
