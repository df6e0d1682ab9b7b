#pragma once

#include "logview/LogLineSource.h"

#include <memory>

class DynamicBuffer;

// The canvases' view of a DynamicBuffer: the log view reads through its pages; the zoom view,
// the strip and the search read the line index directly, so they never move the page on screen.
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
    bool scanLines(qint64 first, qint64 last, const std::function<bool(qint64, const QString&)>& visit,
                   const std::atomic<bool>& cancel) const override;

    const std::shared_ptr<DynamicBuffer>& buffer() const { return mBuffer; }

private:
    std::shared_ptr<DynamicBuffer> mBuffer;
};
