/*
 * Maps file lines to pixel rows and back, and gathers the longest line or the number of hits for
 * each row. rowHitCounts goes through rowOfLine, while rowMaxLengths repeats the same formula
 * inline, so both must change together or bars and marks no longer line up.
 */
#include "logview/SummaryRows.h"

#include <cmath>

int SummaryRows::rowOfLine(qint64 line, qint64 lineCount, int height)
{
    // A hit kept from a longer file lies below the strip: it has no row.
    if (lineCount <= 0 || height <= 0 || line >= lineCount)
        return -1;
    const double scale = double(height) / double(lineCount);
    const double y = double(line) * scale;
    if (!(y >= 0))
        return -1;
    return int(std::min<double>(std::trunc(y), height - 1));
}

qint64 SummaryRows::lineAtY(double y, double height, qint64 lineCount)
{
    if (lineCount <= 0 || !(height > 0))
        return 0;
    const double line = std::trunc(y / (height / double(lineCount)));
    if (!std::isfinite(line))
        return 0;
    return qint64(line);
}

double SummaryRows::lengthScale(double width, qint64 maxLineLength)
{
    if (maxLineLength <= 0)
        return 0;
    const double scale = width / double(maxLineLength);
    // 200 pixels for 100000 characters would be 0.002, so 0.1 is used and bars over 2000
    // characters pass the strip's width.
    return scale < 0.01 ? 0.1 : scale;
}

QList<qint64> SummaryRows::rowMaxLengths(qint64 lineCount, int height,
                                         const std::function<qint64(qint64)>& lengthOf,
                                         const std::atomic<bool>* cancel)
{
    if (height <= 0)
        return {};
    // -1 tells a row without lines from a row whose lines are all empty, which holds 0.
    QList<qint64> rows(height, -1);
    if (lineCount <= 0)
        return rows;
    const double scale = double(height) / double(lineCount);
    for (qint64 k = 0; k < lineCount; ++k) {
        if ((k & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            return {};
        const int row = int(std::min<double>(std::trunc(double(k) * scale), height - 1));
        const qint64 length = lengthOf(k);
        if (length > rows[row])
            rows[row] = length;
    }
    return rows;
}

QList<int> SummaryRows::rowHitCounts(qint64 lineCount, int height, const std::vector<qint64>& hits,
                                     const std::atomic<bool>* cancel)
{
    if (height <= 0)
        return {};
    QList<int> rows(height, 0);
    qint64 visited = 0;
    for (const qint64 line : hits) {
        // The counter is raised first, so the flag is first read at hit 65536; a shorter list
        // always runs to its end.
        if ((++visited & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed))
            return {};
        const int row = rowOfLine(line, lineCount, height);
        if (row >= 0)
            ++rows[row];
    }
    return rows;
}

double SummaryRows::stackedOpacity(double opacity, int count)
{
    if (count <= 0)
        return 0;
    // Each mark lets 1 - opacity through: two marks of 0.5 leave 0.25 and cover 0.75.
    return 1.0 - std::pow(1.0 - opacity, double(count));
}
