#include "logfile/LineIndex.h"

#include "logfile/PageBuffer.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <new>
#include <queue>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kScanBlock = 4 << 20;
constexpr qint64 kBytesPerThread = 64 << 20;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Reads as many bytes as the file has from offset; -1 on an error.
qint64 readFully(int fd, char* out, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

struct ScanRange
{
    qint64 begin = 0;
    qint64 end = 0;
};

// Records the start of every line that begins inside [begin, end): the byte after each LF.
std::vector<qint64> scanRange(int fd, ScanRange range, qint64 fileSize, bool includeFileStart,
                              std::atomic<qint64>& scanned, const std::atomic<bool>* cancel, int& errorCode)
{
    std::vector<qint64> starts;
    std::vector<char> block(size_t(std::min(kScanBlock, std::max<qint64>(range.end - range.begin, 1))));
    if (includeFileStart && fileSize > 0)
        starts.push_back(0);
    bool reserved = false;
    for (qint64 offset = range.begin; offset < range.end;) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {};
        const qint64 want = std::min<qint64>(qint64(block.size()), range.end - offset);
        const qint64 got = readFully(fd, block.data(), want, offset);
        if (got < 0) {
            errorCode = errno;
            return {};
        }
        if (got == 0)
            break;
        const char* data = block.data();
        if (!reserved) {
            // Guess the line count from the first block so the vector rarely grows twice.
            qint64 lf = 0;
            for (const char* p = data;
                 (p = static_cast<const char*>(std::memchr(p, '\n', size_t(data + got - p)))); ++p)
                ++lf;
            const qint64 perLine = lf > 0 ? std::max<qint64>(got / lf, 1) : got;
            starts.reserve(size_t((range.end - range.begin) / perLine * 11 / 10 + 64));
            reserved = true;
        }
        const char* end = data + got;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))));
             ++p) {
            const qint64 next = offset + (p - data) + 1;
            if (next < fileSize)
                starts.push_back(next);
        }
        offset += got;
        scanned.fetch_add(got, std::memory_order_relaxed);
    }
    if (starts.capacity() > starts.size() + starts.size() / 20 + 1024)
        starts.shrink_to_fit();
    return starts;
}

} // namespace

LineIndex::~LineIndex()
{
    if (mFd >= 0)
        ::close(mFd);
}

void LineIndex::setupLineIndex(const QString& path, const BuildControl& control)
{
    build(path, control);
}

void LineIndex::recalcLineIndex(const QString& path, const BuildControl& control)
{
    if (mFd < 0)
        throw NilObjectException(QStringLiteral("LineIndex::recalcLineIndex -- the index has no open file"));
    build(path, control);
}

void LineIndex::cleanUp()
{
    if (mFd < 0)
        throw NilObjectException(QStringLiteral("LineIndex::cleanUp -- the index has no open file"));
    ::close(mFd);
    mFd = -1;
}

void LineIndex::build(const QString& path, const BuildControl& control)
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IOException(QStringLiteral("Cannot open the file \"%1\": %2").arg(path, systemError(errno)));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int code = errno;
        ::close(fd);
        throw IOException(QStringLiteral("Cannot read the file \"%1\": %2")
                              .arg(path, S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder")
                                                               : systemError(code ? code : EINVAL)));
    }
    const qint64 size = qint64(info.st_size);

    int threads = control.threads;
    if (threads <= 0)
        threads =
            int(std::clamp<qint64>(size / kBytesPerThread, 1, std::max(1, QThread::idealThreadCount() / 2)));
    threads = std::max(1, std::min(threads, 16));

    std::atomic<qint64> scanned{0};
    std::vector<int> errors(size_t(threads), 0);
    std::vector<std::future<std::vector<qint64>>> parts;
    const qint64 share = size / threads;
    for (int t = 0; t < threads; ++t) {
        const ScanRange range{t * share, t == threads - 1 ? size : (t + 1) * share};
        parts.push_back(std::async(std::launch::async, [&, range, t] {
            return scanRange(fd, range, size, t == 0, scanned, control.cancel, errors[size_t(t)]);
        }));
    }
    for (auto& part : parts) {
        while (part.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (control.progress)
                control.progress(scanned.load(), size);
    }
    std::vector<std::vector<qint64>> segments;
    for (auto& part : parts)
        segments.push_back(part.get());
    if (control.cancel && control.cancel->load()) {
        ::close(fd);
        throw CancelledException(QStringLiteral("Indexing of \"%1\" was cancelled").arg(path));
    }
    for (int code : errors) {
        if (code) {
            ::close(fd);
            throw IOException(QStringLiteral("Cannot read the file \"%1\": %2").arg(path, systemError(code)));
        }
    }
    if (control.progress)
        control.progress(size, size);

    mFd = fd;
    mFileSize = size;
    mSegments = std::move(segments);
    mSegmentFirstLine.clear();
    mLineCount = 0;
    for (const auto& segment : mSegments) {
        mSegmentFirstLine.push_back(mLineCount);
        mLineCount += qint64(segment.size());
    }
    computeMaxLineLength();
}

void LineIndex::computeMaxLineLength()
{
    // A line's text is never longer in characters than in bytes, so only the lines longest in bytes
    // need decoding.
    constexpr size_t kCandidates = 256;
    using Entry = std::pair<qint64, qint64>; // byte length, line
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> longest;
    for (qint64 line = 0; line < mLineCount; ++line) {
        const qint64 length = lineStop(line) - lineStart(line);
        if (longest.size() < kCandidates)
            longest.emplace(length, line);
        else if (length > longest.top().first) {
            longest.pop();
            longest.emplace(length, line);
        }
    }
    std::vector<Entry> candidates;
    while (!longest.empty()) {
        candidates.push_back(longest.top());
        longest.pop();
    }
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    for (const Entry& candidate : candidates) {
        if (candidate.first <= mMaxLineLength)
            break;
        setMaxLineLength(getIndex(candidate.second).charLength);
    }
}

void LineIndex::setMaxLineLength(qint64 length)
{
    mMaxLineLength = std::max(mMaxLineLength, length);
}

qint64 LineIndex::offsetAt(qint64 line) const
{
    const auto it = std::upper_bound(mSegmentFirstLine.begin(), mSegmentFirstLine.end(), line);
    size_t segment = size_t(it - mSegmentFirstLine.begin()) - 1;
    // Skip empty segments that share a first line with the next one.
    while (line - mSegmentFirstLine[segment] >= qint64(mSegments[segment].size()))
        ++segment;
    return mSegments[segment][size_t(line - mSegmentFirstLine[segment])];
}

qint64 LineIndex::lineStart(qint64 line) const
{
    if (line < 0 || line >= mLineCount)
        return -1;
    return offsetAt(line);
}

qint64 LineIndex::lineStop(qint64 line) const
{
    if (line < 0 || line >= mLineCount)
        return -1;
    return line + 1 < mLineCount ? offsetAt(line + 1) : mFileSize;
}

qint64 LineIndex::lineAtOffset(qint64 offset) const
{
    if (offset < 0 || offset >= mFileSize || mLineCount == 0)
        return -1;
    for (size_t segment = mSegments.size(); segment-- > 0;) {
        const auto& starts = mSegments[segment];
        if (starts.empty() || starts.front() > offset)
            continue;
        const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
        return mSegmentFirstLine[segment] + qint64(it - starts.begin()) - 1;
    }
    return -1;
}

qint64 LineIndex::indexBytes() const
{
    qint64 bytes = 0;
    for (const auto& segment : mSegments)
        bytes += qint64(segment.capacity() * sizeof(qint64));
    return bytes;
}

LineIndex::LineIndexDescriptorT LineIndex::getIndex(qint64 line) const
{
    if (line < 0 || line >= mLineCount)
        return {};
    LineIndexDescriptorT entry;
    entry.bytePosition = lineStart(line);
    entry.lineOrdinal = line + 1;
    entry.present = 1;
    entry.charLength = textLength(entry.bytePosition, lineStop(line));
    return entry;
}

qint64 LineIndex::textLength(qint64 begin, qint64 stop) const
{
    // Counted in blocks without decoding: every byte that starts a character is one unit, and a
    // four-byte character is two. A huge line costs no memory.
    constexpr qint64 kBlock = 1 << 20;
    std::vector<char> block(size_t(std::min(kBlock, std::max<qint64>(stop - begin, 1))));
    qint64 units = 0;
    char last = 0;
    char beforeLast = 0;
    for (qint64 offset = begin; offset < stop;) {
        const qint64 got = readFully(mFd, block.data(), std::min(kBlock, stop - offset), offset);
        if (got <= 0)
            break;
        for (qint64 i = 0; i < got; ++i) {
            const auto byte = static_cast<unsigned char>(block[size_t(i)]);
            units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0 && byte <= 0xF4);
        }
        beforeLast = got > 1 ? block[size_t(got - 2)] : last;
        last = block[size_t(got - 1)];
        offset += got;
    }
    if (last == '\n') {
        --units;
        if (beforeLast == '\r')
            --units;
    }
    return units;
}

bool LineIndex::readBytes(qint64 offset, qint64 length, QByteArray& out, QString* error) const
{
    if (mFd < 0) {
        if (error)
            *error = QStringLiteral("the file is not open");
        return false;
    }
    try {
        out.resize(qsizetype(length));
    } catch (const std::bad_alloc&) {
        out.clear();
        if (error)
            *error = QStringLiteral("%1 bytes of lines do not fit in memory").arg(length);
        return false;
    }
    const qint64 got = readFully(mFd, out.data(), length, offset);
    if (got < 0) {
        if (error)
            *error = systemError(errno);
        out.clear();
        return false;
    }
    if (got < length) {
        out.resize(qsizetype(got));
        if (error)
            *error = QStringLiteral("the file is shorter than when it was indexed");
        return false;
    }
    return true;
}

QString LineIndex::decodeLine(const char* data, qsizetype length)
{
    if (length > 0 && data[length - 1] == '\n')
        --length;
    if (length > 0 && data[length - 1] == '\r')
        --length;
    return QString::fromUtf8(data, length);
}

QString LineIndex::clampRange(qint64& first, qint64& end) const
{
    if (end > mLineCount)
        end = mLineCount;
    if (first < 0)
        first = 0;
    if (end < first)
        first = end - 1;
    if (mFd < 0)
        return QStringLiteral("the file is not open");
    if (first < 0 || first >= mLineCount)
        return QStringLiteral("line %1 is outside the file").arg(first);
    return {};
}

LineIndex::ReadResult LineIndex::readLines(qint64& first, qint64& end) const
{
    ReadResult result;
    result.error = clampRange(first, end);
    if (!result.error.isEmpty())
        return result;
    if (end <= first)
        return result;
    const qint64 begin = lineStart(first);
    const qint64 stop = lineStop(end - 1);
    QByteArray bytes;
    QString error;
    readBytes(begin, stop - begin, bytes, &error);
    const qint64 available = bytes.size();
    std::vector<std::shared_ptr<LineDescriptor>> made(size_t(end - first));
    // Decoding is the bulk of a page fill; large pages are decoded on several threads.
    const int workers = end - first >= 8192 ? scanWorkers() : 1;
    parallelFor(end - first, workers, [&](qint64 from, qint64 to, int) {
        for (qint64 i = from; i < to; ++i) {
            const qint64 line = first + i;
            const qint64 lineBegin = lineStart(line) - begin;
            const qint64 lineEnd = lineStop(line) - begin;
            if (lineEnd > available)
                break;
            made[size_t(i)] = std::make_shared<LineDescriptor>(
                line, lineBegin + begin,
                decodeLine(bytes.constData() + lineBegin, qsizetype(lineEnd - lineBegin)));
        }
    });
    result.lines.reserve(qsizetype(made.size()));
    for (auto& line : made) {
        if (!line)
            break;
        result.lines.append(std::move(line));
    }
    result.error = error;
    return result;
}

QString LineIndex::populateBufferForLines(qint64& first, qint64& end, PageBuffer& page) const
{
    if (QString error = clampRange(first, end); !error.isEmpty())
        return error;
    // One read; the page makes each line's record when it is first asked for.
    const qint64 begin = lineStart(first);
    const qint64 stop = end > first ? lineStop(end - 1) : begin;
    QByteArray bytes;
    QString error;
    readBytes(begin, stop - begin, bytes, &error);
    std::vector<qint64> starts;
    starts.reserve(size_t(end - first + 1));
    qint64 line = first;
    for (; line < end && lineStop(line) - begin <= bytes.size(); ++line)
        starts.push_back(lineStart(line) - begin);
    if (!starts.empty())
        starts.push_back(lineStop(line - 1) - begin);
    page.setLines(first, begin, std::move(bytes), std::move(starts));
    return error;
}
