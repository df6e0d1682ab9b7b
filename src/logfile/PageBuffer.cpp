/*
 * Holds a page of lines either as finished records or as raw bytes with the start of each line,
 * and turns bytes into records on demand. Both setLines forms replace what the other left behind,
 * so a null slot in mRecords is one whose text still lies in mBytes. The readers go through
 * record(), which fills such slots, and mMutex covers that change made from const methods.
 */
#include "logfile/PageBuffer.h"

#include "logfile/LineIndex.h"

#include <QMutexLocker>

void PageBuffer::clearBuffer()
{
    QMutexLocker lock(&mMutex);
    mRecords.clear();
    mBytes.clear();
    mStarts.clear();
    mPositions.clear();
    // With an end of -1 the range covers no line number from 0 up, so areLinesInsideBuffer asks
    // for a new fill.
    bufferStartLine = -1;
    bufferEndLine = -1;
    bufferSizeInLines = -1;
}

void PageBuffer::setLines(const LineList& lines)
{
    QMutexLocker lock(&mMutex);
    mBytes.clear();
    mStarts.clear();
    mPositions.clear();
    mRecords.assign(lines.begin(), lines.end());
    mFirstLine = lines.isEmpty() ? 0 : lines.front()->lineNumber;
}

void PageBuffer::setLines(qint64 firstLine, qint64 baseOffset, QByteArray bytes, std::vector<qint64> starts,
                          std::vector<qint64> positions)
{
    QMutexLocker lock(&mMutex);
    mFirstLine = firstLine;
    mBaseOffset = baseOffset;
    mBytes = std::move(bytes);
    mStarts = std::move(starts);
    mPositions = std::move(positions);
    // starts holds one entry more than there are lines: {0, 5, 9} makes two empty slots, for bytes
    // 0-4 and 5-8.
    mRecords.assign(mStarts.empty() ? 0 : mStarts.size() - 1, nullptr);
}

void PageBuffer::appendLine(std::shared_ptr<LineDescriptor> line)
{
    QMutexLocker lock(&mMutex);
    if (mRecords.empty())
        mFirstLine = line->lineNumber;
    mRecords.push_back(std::move(line));
}

const std::shared_ptr<LineDescriptor>& PageBuffer::record(qint64 k) const
{
    // The caller holds mMutex and has checked k; two unlocked callers could otherwise each make a
    // record for the same line.
    auto& slot = mRecords[size_t(k)];
    if (!slot) {
        const qint64 begin = mStarts[size_t(k)];
        const qint64 end = mStarts[size_t(k) + 1];
        slot = std::make_shared<LineDescriptor>(
            mFirstLine + k, size_t(k) < mPositions.size() ? mPositions[size_t(k)] : mBaseOffset + begin,
            LineIndex::decodeLine(mBytes.constData() + begin, qsizetype(end - begin)));
    }
    return slot;
}

LineList PageBuffer::getBuffer() const
{
    QMutexLocker lock(&mMutex);
    LineList lines;
    lines.reserve(qsizetype(mRecords.size()));
    for (qint64 k = 0; k < qint64(mRecords.size()); ++k)
        lines.append(record(k));
    return lines;
}

LineList PageBuffer::getLines(qint64 first, qint64 last) const
{
    QMutexLocker lock(&mMutex);
    LineList lines;
    const qint64 count = qint64(mRecords.size());
    // Line numbers become slots, clamped to the page: with ten lines from 100 on, 95..103 gives
    // slots 0..3. An empty page gives to = -1 and so an empty list.
    const qint64 from = std::max<qint64>(first - mFirstLine, 0);
    const qint64 to = std::min<qint64>(last - mFirstLine, count - 1);
    if (first > last || from > to)
        return lines;
    lines.reserve(qsizetype(to - from + 1));
    for (qint64 k = from; k <= to; ++k)
        lines.append(record(k));
    return lines;
}

QString PageBuffer::populateBuffer(const LineIndex& index, qint64 first, qint64 end)
{
    qint64 clampedFirst = first;
    qint64 clampedEnd = end;
    // The index gets copies, so the range recorded below stays the one asked for; it is recorded
    // even when an error comes back.
    const QString error = index.populateBufferForLines(clampedFirst, clampedEnd, *this);
    bufferStartLine = first;
    bufferEndLine = end;
    bufferSizeInLines = end - first;
    return error;
}
