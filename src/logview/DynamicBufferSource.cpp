#include "logview/DynamicBufferSource.h"

#include "logfile/DynamicBuffer.h"

namespace {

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
    // alone so that no text is read for the whole file. It asks line after line, so the offsets of
    // a run of lines are unpacked at once and kept on the asking thread.
    const std::shared_ptr<const LineIndex> index = mBuffer->lineIndex();
    if (!index || k < 0 || k >= index->getMaxFileLine())
        return 0;
    constexpr qint64 kRun = 256;
    struct Run
    {
        quint64 index = 0;
        qint64 first = -1;
        qint64 count = 0;
        qint64 stops[kRun + 1] = {};
    };
    thread_local Run run;
    if (run.index != index->id() || k < run.first || k >= run.first + run.count) {
        run.index = index->id();
        run.first = k;
        run.count = 0;
        index->forEachLine(k, k + kRun, [](qint64, qint64 start, qint64 stop) {
            if (run.count == 0)
                run.stops[0] = start;
            run.stops[++run.count] = stop;
        });
    }
    const qint64 i = k - run.first;
    qint64 length = run.stops[i + 1] - run.stops[i];
    if (k + 1 < index->getMaxFileLine())
        --length; // the LF; a last line may end without one
    return std::max<qint64>(0, length);
}

FoundLines DynamicBufferSource::findLines(const QString& pattern, const std::atomic<bool>& cancel,
                                          std::atomic<qint64>& linesDone) const
{
    // Without a replacement the only error lines are the notice of the lines not searched.
    QStringList notices;
    const SearchResults hits =
        mBuffer->doSearch(0, mBuffer->getMaxFileLine() - 1, pattern, {}, &notices, &cancel, &linesDone);
    // A number per hit: the window keeps no record of the lines.
    FoundLines found;
    found.lines.reserve(size_t(hits.size()));
    for (qsizetype i = 0; i < hits.size(); ++i)
        found.lines.push_back(hits.lineNumber(i));
    found.notice = notices.join(QLatin1Char('\n'));
    return found;
}
