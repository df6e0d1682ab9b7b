#include "PageBuffer.h"

#include "LineIndex.h"

#include <algorithm>

void PageBuffer::clearBuffer()
{
    buffer.clear();
    bufferStartLine = -1;
    bufferEndLine = -1;
    bufferSizeInLines = -1;
}

LineList PageBuffer::getLines(qint64 first, qint64 last) const
{
    LineList lines;
    if (first > last || buffer.isEmpty())
        return lines;
    // The records are consecutive and ascending, so the range is found by search, not by a scan.
    const auto begin = std::lower_bound(buffer.begin(), buffer.end(), first,
                                        [](const auto& line, qint64 value) { return line->lineNumber < value; });
    for (auto it = begin; it != buffer.end() && (*it)->lineNumber <= last; ++it)
        lines.append(*it);
    return lines;
}

QString PageBuffer::populateBuffer(const LineIndex& index, qint64 first, qint64 end)
{
    qint64 clampedFirst = first;
    qint64 clampedEnd = end;
    const QString error = index.populateBufferForLines(clampedFirst, clampedEnd, *this);
    bufferStartLine = first;
    bufferEndLine = end;
    bufferSizeInLines = end - first;
    return error;
}
