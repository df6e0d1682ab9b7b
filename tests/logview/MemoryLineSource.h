/*
 * Serves lines from a string list as an open file would, and records in public counters which of
 * the two read paths a canvas took. A page read also moves the recorded page range, a peek leaves
 * it alone, and both return the same clipped slice.
 */
#pragma once

#include "logview/LogLineSource.h"
#include "platform/Pcre2Regex.h"

#include <QStringList>

// An open file held in memory, counting how the canvases read it.
class MemoryLineSource : public LogLineSource
{
public:
    explicit MemoryLineSource(QStringList lines) : mLines(std::move(lines))
    {
        for (const QString& line : mLines)
            mMax = std::max<qint64>(mMax, line.size());
    }

    qint64 lineCount() const override { return mLines.size(); }
    qint64 maxLineLength() const override { return mMax; }
    QList<LogLine> lines(qint64 first, qint64 last) override
    {
        ++pageReads;
        pageStart = std::max<qint64>(0, first);
        pageEnd = std::min<qint64>(lineCount(), last + 1);
        return slice(first, last);
    }
    QList<LogLine> peekLines(qint64 first, qint64 last) override
    {
        ++peekReads;
        return slice(first, last);
    }
    qint64 pageStartLine() const override { return pageStart; }
    qint64 pageEndLine() const override { return pageEnd; }
    qint64 lineLength(qint64 k) const override { return k >= 0 && k < lineCount() ? mLines[k].size() : 0; }
    // The lines that match, line by line; the real scan's test is its own.
    FoundLines findLines(const QString& pattern, const std::atomic<bool>& cancel,
                         std::atomic<qint64>& linesDone) const override
    {
        Pcre2Matcher matcher(Pcre2Regex::compile(pattern));
        FoundLines hits;
        for (qint64 k = 0; k < lineCount() && !cancel.load(); ++k) {
            if (matcher.match(mLines[k]))
                hits.lines.push_back(k);
            ++linesDone;
        }
        return hits;
    }

    int pageReads = 0;
    int peekReads = 0;
    qint64 pageStart = -1;
    qint64 pageEnd = -1;

private:
    QList<LogLine> slice(qint64 first, qint64 last) const
    {
        QList<LogLine> out;
        // Clamping both ends lets a caller ask past either of them; a range wholly outside the
        // file gives an empty list.
        for (qint64 k = std::max<qint64>(0, first); k <= last && k < lineCount(); ++k)
            out.append(LogLine{k, mLines[k]});
        return out;
    }

    QStringList mLines;
    qint64 mMax = 0;
};
