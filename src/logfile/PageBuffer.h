#pragma once

#include "logfile/LineDescriptor.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <vector>

class LineIndex;

// One page of consecutive lines and the range that was asked for when it was filled (the
// requested range, not the lines the file had). A page keeps the bytes of its lines and makes
// each line's record the first time it is asked for, so a fill costs one read; the same record is
// handed out on every later request. A page handed out by the buffer is never refilled: a fill
// builds a new page.
class PageBuffer
{
public:
    explicit PageBuffer(const QString& name = QString()) { Q_UNUSED(name); }
    virtual ~PageBuffer() = default;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    // True when the recorded range covers first..last (last excluded from the end).
    virtual bool areLinesInsideBuffer(qint64 first, qint64 last) const
    {
        return bufferStartLine <= first && last < bufferEndLine;
    }
    virtual void clearBuffer();
    // Takes the other page's records (the same objects); the range stays.
    virtual void cloneFromBuffer(const PageBuffer& other) { setLines(other.getBuffer()); }
    // Every record of the page, in order.
    virtual LineList getBuffer() const;
    virtual qint64 getBufferSizeLines() const { return bufferSizeInLines; }
    virtual qint64 getEndLine() const { return bufferEndLine; }
    virtual qint64 getStartLine() const { return bufferStartLine; }
    // The page's own records with first <= lineNumber <= last, in order; a new list each call.
    virtual LineList getLines(qint64 first, qint64 last) const;
    // Fills lines [first, end) through the index and records the range asked for; returns the
    // read failure message, or an empty text.
    virtual QString populateBuffer(const LineIndex& index, qint64 first, qint64 end);

    qint64 lineCount() const { return qint64(mRecords.size()); }
    // Holds the given records.
    void setLines(const LineList& lines);
    // Holds the lines in bytes: line k starts at starts[k] and ends before starts[k + 1]. Line k
    // lies in the file at baseOffset + starts[k], or at positions[k] when positions are given (the
    // bytes then hold only the head of a line too long to keep whole).
    void setLines(qint64 firstLine, qint64 baseOffset, QByteArray bytes, std::vector<qint64> starts,
                  std::vector<qint64> positions = {});
    void appendLine(std::shared_ptr<LineDescriptor> line);

    qint64 bufferEndLine = 0;
    qint64 bufferSizeInLines = 0;
    qint64 bufferStartLine = 0;

private:
    const std::shared_ptr<LineDescriptor>& record(qint64 k) const;

    qint64 mFirstLine = 0;
    qint64 mBaseOffset = 0;
    QByteArray mBytes;
    std::vector<qint64> mStarts;
    std::vector<qint64> mPositions;
    mutable QMutex mMutex;
    mutable std::vector<std::shared_ptr<LineDescriptor>> mRecords;
};
