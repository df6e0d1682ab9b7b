#pragma once

#include "logview/LineXYBounds.h"
#include "logview/WrapIndex.h"
#include "logview/WrapMeasure.h"
#include "platform/widgets/HitBandColor.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <functional>

// The text of one drawn row: its baseline, the line number drawn at x 0 (empty for none), and the
// text drawn at the row's text x.
struct LogViewRow
{
    int baseline = 0;
    QString number;
    QString text;
    bool firstLine = false; // the zoom view draws the line under the pointer in its own colour
};

// Everything one frame of the log view (or the zoom view) draws, computed before the paint.
struct LogViewFrame
{
    qint64 possibleDisplayableLines = 0;
    qint64 possibleDisplayLineWidth = 0;
    qint64 lineNumberWidth = 40;
    bool topLineWrapped = false; // the top line has two or more sub-lines: midStep is valid
    qint64 midStep = 0;
    // The last line the view may take as its top line.
    qint64 vScrollMaximum = 0;
    QList<LogViewRow> rows;
    QList<QRectF> hitBands;
    QList<LineXYBounds> bounds;
};

// Pure geometry of the log view and the zoom view: wrapping, tab expansion, the horizontal
// offset, rows, line boxes and hit bands. No widget and no painter, so it is tested on its own
// and runs outside paintEvent.
class LogViewLayout
{
public:
    static constexpr int kRightMargin = 10;
    // A wrap width below this would cut empty pieces and never finish; narrower views use it.
    static constexpr qsizetype kMinWrapWidth = 4;

    struct Input
    {
        double width = 0;
        double height = 0;
        // Pixels at the right edge hidden under other controls: no text is laid out there.
        double coveredRight = 0;
        double lineHeight = 0;
        double textWidth = 0;
        qint64 lineSpacing = 5;
        bool fileOpen = false;
        qint64 lineCount = 0;
        qint64 previousLineNumberWidth = 40;
        bool lineNumbers = true;
        bool wrap = false;
        qint64 hScroll = 0;
        qint64 microStart = 0;
        QString tabSpaces = QStringLiteral("    ");
        QList<LogLine> lines;
        bool hasHits = false;
        std::function<bool(qint64)> isHit;
        // Shortens a row's text to a width in pixels; none leaves the text as it is.
        std::function<QString(const QString&, double)> elide;
        // The drawn advances the wrap fits to (its budget is set here); none: textWidth per
        // character and tabs as tabSpaces.
        WrapMeasure measure;
        // Where the top line's pieces start; none walks them afresh for this frame.
        WrapIndex* topLineWrap = nullptr;
        // While wrapping: the file's last lines, as many as wrappedTailLines asks for.
        QList<LogLine> tail;
    };

    static qint64 displayableRows(double height, double lineHeight);
    // Whole characters that fit a text area of this width, less the right margin.
    static qint64 wrapWidth(double width, double textWidth);
    static qint64 lineNumberColumnWidth(qint64 lineCount, double textWidth);
    // The top line can go half a view past the end; never below 0, so the range stays valid.
    static qint64 vScrollMaximum(qint64 lineCount, qint64 displayableLines);
    // How many of the file's last lines the wrapped maximum reads.
    static qint64 wrappedTailLines(qint64 lineCount, qint64 displayableLines);
    // The same bound while lines wrap: the lines from the top line to the end may fill as many rows
    // as the unwrapped bound leaves them, counted as they wrap. A long line near the end would
    // otherwise hide the lines after it, out of reach of the scroll bar and of stepping through
    // the top line. tail: the file's last lines, in order.
    static qint64 wrappedVScrollMaximum(qint64 lineCount, qint64 displayableLines, const QList<LogLine>& tail,
                                        const WrapMeasure& measure);

    // End (exclusive) of the wrapped piece that starts at pos, cut as StringUtils::wordWrap1 cuts.
    static qsizetype pieceEnd(QStringView text, qsizetype pos, qsizetype width);
    // The same cut, but the window is as many characters as fit the measure's budget (at least
    // one), so the piece as drawn never runs past the row.
    static qsizetype pieceEnd(QStringView text, qsizetype pos, const WrapMeasure& measure);
    // Start offsets of the pieces, at most maxPieces of them (-1: all).
    static QList<qsizetype> pieceStarts(QStringView text, qsizetype width, qsizetype maxPieces = -1);
    static qsizetype countPieces(QStringView text, qsizetype width);

    // A piece as drawn: tabs replaced, the first hScroll characters cut, and at most maxChars kept,
    // without building the expanded text of a long line.
    static QString displayText(QStringView piece, const QString& tabSpaces, qint64 hScroll,
                               qsizetype maxChars);

    static LogViewFrame layoutLogView(const Input& input);

    struct ZoomInput
    {
        double width = 0;
        double height = 0;
        double textHeight = 0;
        double textWidth = 0;
        double numberColumnWidth = 40;
        bool wrap = false;
        QList<LogLine> lines;
        bool hasHits = false;
        std::function<bool(qint64)> isHit;
        std::function<QString(const QString&, double)> elide;
        // As in Input; none: textWidth per character and a tab as four.
        WrapMeasure measure;
    };
    static LogViewFrame layoutZoom(const ZoomInput& input);

    // Hit test: the first box that holds the point, edges included.
    static const LineXYBounds* lineAt(const QList<LineXYBounds>& bounds, double x, double y);

private:
    // The cut within a window of that many characters from pos.
    static qsizetype cutWindow(QStringView text, qsizetype pos, qsizetype window);
};
