#pragma once

#include <QList>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <vector>

// The summary strip and its overlay drawn per pixel row instead of per file line: with N lines in
// a strip H pixels high, line k falls on row trunc(k * (H / N)). The longest line of a row covers
// every shorter bar of that row, and n translucent marks on one row blend to one colour, so the
// picture is the same as drawing every line while the work per paint is H rows.
class SummaryRows
{
public:
    // -1 for a line outside the file.
    static int rowOfLine(qint64 line, qint64 lineCount, int height);
    // The line under a point of the overlay: trunc(y / (H / N)); 0 for a file without lines.
    static qint64 lineAtY(double y, double height, qint64 lineCount);
    // The horizontal scale of the strip: W / Lmax, or 0.1 below 0.01; 0 when there is no text.
    static double lengthScale(double width, qint64 maxLineLength);

    // The longest line of every row (-1 for a row without lines). Returns an empty list when
    // cancelled. Walks the file's line lengths once: run it on a worker.
    static QList<qint64> rowMaxLengths(qint64 lineCount, int height,
                                       const std::function<qint64(qint64)>& lengthOf,
                                       const std::atomic<bool>* cancel = nullptr);
    // The number of hits on every row, from the hit line numbers in any order.
    static QList<int> rowHitCounts(qint64 lineCount, int height, const std::vector<qint64>& hits,
                                   const std::atomic<bool>* cancel = nullptr);
    // Opacity of n marks of opacity a laid over each other.
    static double stackedOpacity(double opacity, int count);
};
