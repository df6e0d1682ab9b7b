#pragma once

#include "LineDescriptor.h"

#include <QString>

class LineIndex;

// One page of consecutive lines and the range that was asked for when it was filled (the
// requested range, not the lines the file had). A page handed out by the buffer is never
// changed again: a fill builds a new page.
class PageBuffer
{
public:
    explicit PageBuffer(const QString& name = QString()) { Q_UNUSED(name); }
    virtual ~PageBuffer() = default;

    // True when the recorded range covers first..last (last excluded from the end).
    virtual bool areLinesInsideBuffer(qint64 first, qint64 last) const
    {
        return bufferStartLine <= first && last < bufferEndLine;
    }
    virtual void clearBuffer();
    // Takes the other page's records (the same objects); the range stays.
    virtual void cloneFromBuffer(const PageBuffer& other) { buffer = other.buffer; }
    virtual const LineList& getBuffer() const { return buffer; }
    virtual qint64 getBufferSizeLines() const { return bufferSizeInLines; }
    virtual qint64 getEndLine() const { return bufferEndLine; }
    virtual qint64 getStartLine() const { return bufferStartLine; }
    // The page's own records with first <= lineNumber <= last, in order; a new list each call.
    virtual LineList getLines(qint64 first, qint64 last) const;
    // Fills lines [first, end) through the index and records the range asked for; returns the
    // read failure message, or an empty text.
    virtual QString populateBuffer(const LineIndex& index, qint64 first, qint64 end);

    void setLines(LineList lines) { buffer = std::move(lines); }

    LineList buffer;
    qint64 bufferEndLine = 0;
    qint64 bufferSizeInLines = 0;
    qint64 bufferStartLine = 0;
};
