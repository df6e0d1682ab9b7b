#include "logview/DynamicBufferSource.h"

#include "logfile/DynamicBuffer.h"

namespace {

constexpr qint64 kScanChunk = 5000;

QList<LogLine> toLogLines(const LineList& lines)
{
    QList<LogLine> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        if (line)
            out.append(LogLine{line->lineNumber, line->lineText});
    }
    return out;
}

} // namespace

DynamicBufferSource::DynamicBufferSource(std::shared_ptr<DynamicBuffer> buffer) : mBuffer(std::move(buffer))
{
}

qint64 DynamicBufferSource::lineCount() const
{
    return mBuffer->getMaxFileLine();
}

qint64 DynamicBufferSource::maxLineLength() const
{
    return mBuffer->getMaxLineLength();
}

QList<LogLine> DynamicBufferSource::lines(qint64 first, qint64 last)
{
    if (first > last)
        return {};
    return toLogLines(mBuffer->getLines(first, last));
}

QList<LogLine> DynamicBufferSource::peekLines(qint64 first, qint64 last)
{
    const std::shared_ptr<const LineIndex> index = mBuffer->lineIndex();
    if (!index || first > last)
        return {};
    qint64 start = first;
    qint64 end = last + 1;
    return toLogLines(index->readLines(start, end).lines);
}

qint64 DynamicBufferSource::pageStartLine() const
{
    const auto page = mBuffer->currentPage();
    return page ? page->getStartLine() : -1;
}

qint64 DynamicBufferSource::pageEndLine() const
{
    const auto page = mBuffer->currentPage();
    return page ? page->getEndLine() : -1;
}

qint64 DynamicBufferSource::lineLength(qint64 k) const
{
    // The strip only needs a bar length: the line's bytes without its end, read from the offsets
    // alone so that no text is read for the whole file.
    const std::shared_ptr<const LineIndex> index = mBuffer->lineIndex();
    if (!index)
        return 0;
    const qint64 start = index->lineStart(k);
    if (start < 0)
        return 0;
    qint64 length = index->lineStop(k) - start;
    if (k + 1 < index->getMaxFileLine())
        --length; // the LF; a last line may end without one
    return std::max<qint64>(0, length);
}

bool DynamicBufferSource::scanLines(qint64 first, qint64 last,
                                    const std::function<bool(qint64, const QString&)>& visit,
                                    const std::atomic<bool>& cancel) const
{
    const std::shared_ptr<const LineIndex> index = mBuffer->lineIndex();
    if (!index)
        return true;
    last = std::min(last, index->getMaxFileLine() - 1);
    for (qint64 chunk = std::max<qint64>(0, first); chunk <= last; chunk += kScanChunk) {
        if (cancel.load(std::memory_order_relaxed))
            return false;
        qint64 start = chunk;
        qint64 end = std::min(last + 1, chunk + kScanChunk);
        LineIndex::ReadResult read = index->readLines(start, end);
        if (!read.error.isEmpty())
            throw IOException(read.error);
        for (const auto& line : read.lines) {
            if (line && !visit(line->lineNumber, line->lineText))
                return false;
        }
    }
    return true;
}
