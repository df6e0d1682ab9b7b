#pragma once

#include "platform/Color.h"
#include "results/DynamicDataViewerLineXYBounds.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <utility>

class LineManager;

// One stretch of a row drawn in one text colour, over its own background when it has one. x is
// measured from the left edge of the text area (right of the line-number column).
struct ResultsFramePart
{
    QString text;
    double x = 0;
    double width = 0;
    Color fore;
    std::optional<Color> back; // opaque: a background's transparency is not drawn
};

struct ResultsFrameRow
{
    int baseline = 0;
    // The line number drawn at x 0, empty on the further rows of a wrapped line.
    QString number;
    QList<ResultsFramePart> parts;
};

// Everything one frame of the results viewer draws, computed before the paint.
struct ResultsFrame
{
    qint64 possibleDisplayableLines = 0;
    qint64 possibleDisplayLineWidth = 0;
    qint64 lineNumberWidth = 0;
    // The sub-lines drawn, first to last; last < first when nothing is drawn.
    qint64 first = 0;
    qint64 last = -1;
    QList<ResultsFrameRow> rows;
    QList<DynamicDataViewerLineXYBounds> bounds;
};

// Pure geometry of the results viewer: which sub-lines fit, where their rows, line numbers and
// coloured parts go, and the hit boxes. No widget and no painter: text is measured through a
// function, so it is tested on its own and runs outside paintEvent.
class ResultsFrameLayout
{
public:
    struct Input
    {
        double width = 0;
        double height = 0;
        double lineHeight = 0;
        double textWidth = 0;
        // The scroll bars beside the viewer: the height of the horizontal one and the width of the
        // vertical one take part in the formulas of rows and characters that fit.
        qint64 hScrollBarHeight = 20;
        qint64 vScrollBarWidth = 20;
        qint64 vScroll = 0;
        qint64 hScroll = 0;
        Color fore;
        const LineManager* lines = nullptr;
        std::function<double(const QString&)> measure;
    };

    static ResultsFrame layout(const Input& input);

    // Whole rows that fit a viewer of this height over a horizontal scroll bar of that height.
    static qint64 displayableRows(double height, qint64 hScrollBarHeight, double lineHeight);
    // Mean-width characters that fit the viewer's width less three widths of the vertical scroll
    // bar; 0 while the character width is unknown, never a value that is not finite.
    static double possibleDisplayWidth(double width, qint64 vScrollBarWidth, double textWidth);
    // The width in pixels of the line-number column for numbers of that many digits.
    static qint64 lineNumberWidth(qint64 digits, double textWidth);
    // The wrap width in characters: those that fit the viewer's width less three widths of the
    // vertical scroll bar, and never more than fit right of the line-number column, so no wrapped
    // row runs past the edge.
    static qint64 wrapWidth(double width, qint64 vScrollBarWidth, qint64 digits, double textWidth);
    // The first and last sub-lines a frame of rows whole rows draws from scroll value v over n
    // sub-lines: a full page draws rows + 1, and a value too far down draws the last page.
    static std::pair<qint64, qint64> visibleRange(qint64 n, qint64 rows, qint64 v);
    // How many characters to cut from the left and the right of a part from a to b (exclusive)
    // to fit the visible range c to d; negative when nothing of it is visible.
    static std::pair<qint64, qint64> rangeOverlap(qint64 a, qint64 b, qint64 c, qint64 d);
};
