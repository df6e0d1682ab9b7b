#pragma once

#include "logview/LogLineSource.h"

#include <memory>

class DynamicBuffer;

// The canvases' view of a DynamicBuffer: the log view reads through its pages; the zoom view and
// the strip read the line index directly and the search goes through the buffer's byte scan, so
// none of them moves the page on screen.
class DynamicBufferSource : public LogLineSource
{
public:
    explicit DynamicBufferSource(std::shared_ptr<DynamicBuffer> buffer);

    qint64 lineCount() const override;
    qint64 maxLineLength() const override;
    QList<LogLine> lines(qint64 first, qint64 last) override;
    QList<LogLine> peekLines(qint64 first, qint64 last) override;
    qint64 pageStartLine() const override;
    qint64 pageEndLine() const override;
    qint64 lineLength(qint64 k) const override;
    FoundLines findLines(const QString& pattern, const std::atomic<bool>& cancel,
                         std::atomic<qint64>& linesDone) const override;

    const std::shared_ptr<DynamicBuffer>& buffer() const { return mBuffer; }

private:
    std::shared_ptr<DynamicBuffer> mBuffer;
};
