#include "logfile/LineIndex.h"

#include "logfile/PageBuffer.h"
#include "platform/BlockChecksum.h"
#include "platform/Exceptions.h"
#include "platform/MappedFile.h"
#include "platform/NativeFileName.h"
#include "platform/ParallelFor.h"
#include "platform/TextBuffers.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads start on page boundaries of the file into page-aligned memory: the kernel's copy out of the
// page cache runs several times faster so.
constexpr qint64 kPage = 4096;
constexpr qint64 kScanBlock = 4 << 20;
constexpr qint64 kBytesPerThread = 16 << 20;
// Every read of the scan starts a block of the checksums.
static_assert(kPage % LineIndex::kCheckBlock == 0 && kScanBlock % LineIndex::kCheckBlock == 0);

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Reads as many bytes as the file has from offset; -1 on an error.
qint64 readFully(int fd, char* out, qint64 length, qint64 offset)
{
    // pread takes its own offset and leaves the descriptor's position alone, so several threads
    // can read through one descriptor. A result below length means the file ended there.
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An error gives -1 even if earlier rounds read something; errno still holds the
            // reason for the caller.
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// A modification or status-change time in nanoseconds.
qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + qint64(time.tv_nsec);
}

// Memory from aligned_alloc has to go back through free(), not delete.
struct AlignedFree
{
    void operator()(char* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<char, AlignedFree>;

AlignedBuffer alignedBuffer(qint64 size)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 5000 bytes become 8192.
    auto* p =
        static_cast<char*>(std::aligned_alloc(size_t(kPage), size_t((size + kPage - 1) / kPage * kPage)));
    if (!p)
        throw std::bad_alloc();
    return AlignedBuffer(p);
}

// A line that could not be measured where it was found (it crosses a read block or a thread's part).
struct Pending
{
    // The stretch from the first byte of the line to the first byte after its line feed, or to the
    // end of the file.
    qint64 start;
    qint64 stop;
};

// What one scanning thread found in its part of the file.
struct Part
{
    LineOffsets offsets;
    qint64 maxLength = 0;
    std::vector<Pending> unmeasured;
    // The checksums of the part's blocks, and whether they are all of it (the file may shrink
    // meanwhile).
    std::vector<quint32> sums;
    // Stays false when the scan stops early through a cancel, an error or a file that ended
    // sooner, and build() then takes no checksums from later parts.
    bool whole = false;
    int error = 0;
};

// Records the start of every line whose preceding LF lies in [begin, end), and the longest text
// among the lines that lie wholly inside one read block.
void scanPart(int fd, qint64 begin, qint64 end, qint64 fileSize, std::atomic<qint64>& scanned,
              const std::atomic<bool>* cancel, Part& part)
{
    // The first line has no line feed before it, so the part that begins at 0 adds it by hand. An
    // empty file gets no line at all.
    if (begin == 0 && fileSize > 0)
        part.offsets.append(0);
    part.sums.reserve(size_t((end - begin + LineIndex::kCheckBlock - 1) / LineIndex::kCheckBlock));
    AlignedBuffer block = alignedBuffer(std::min(kScanBlock, std::max<qint64>(end - begin, 1)));
    // A later part begins somewhere inside a line that belongs to an earlier part. With -1 the
    // bytes up to its first line feed are not measured here; build() measures that line once it
    // knows both ends.
    qint64 previous = begin == 0 ? 0 : -1; // start of the line in progress, -1 while unknown
    bool reserved = false;
    qint64 offset = begin;
    while (offset < end) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        const qint64 want = std::min<qint64>(kScanBlock, end - offset);
        const qint64 got = readFully(fd, block.get(), want, offset);
        if (got < 0) {
            part.error = errno;
            return;
        }
        // The file became shorter after its size was taken; what was found so far is kept and the
        // part stays marked as not whole.
        if (got == 0)
            break;
        const char* data = block.get();
        const char* stopAt = data + got;
        for (qint64 at = 0; at < got; at += LineIndex::kCheckBlock)
            part.sums.push_back(
                BlockChecksum::of(data + at, qsizetype(std::min(LineIndex::kCheckBlock, got - at))));
        if (!reserved) {
            // Guess the line count from the first block so the offsets rarely grow twice.
            qint64 lf = 0;
            for (const char* p = data;
                 (p = static_cast<const char*>(std::memchr(p, '\n', size_t(stopAt - p)))); ++p)
                ++lf;
            // If the first 4 MiB hold 41943 line feeds, a line takes about 100 bytes, so a 16 MiB
            // part reserves 167772 * 11 / 10 + 64 = 184613 offsets. A block without a line feed
            // counts as one line, which also avoids a division by zero.
            const qint64 perLine = lf > 0 ? std::max<qint64>(got / lf, 1) : got;
            part.offsets.reserve((end - begin) / perLine * 11 / 10 + 64);
            reserved = true;
        }
        qint64 longest = part.maxLength;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(stopAt - p))));
             ++p) {
            const qint64 next = offset + (p - data) + 1;
            // The length without the line feed: a line from 100 with the next one at 181 has 80
            // bytes, so it is decoded only while the longest text is below 80.
            if (previous >= 0 && next - previous - 1 > longest) {
                // Only a line longer in bytes than the longest text so far can be longer in
                // characters: a character never takes less than a byte.
                if (previous >= offset) {
                    // The line starts in the block at hand, so its bytes can be measured in place.
                    // Otherwise its beginning is no longer in memory and the line goes to the
                    // unmeasured ones.
                    const char* line = data + (previous - offset);
                    const qsizetype bytes = LineIndex::textBytes(line, qsizetype(next - previous));
                    longest = std::max<qint64>(longest, LineIndex::decodedLength(line, bytes));
                } else {
                    part.unmeasured.push_back({previous, next});
                }
            }
            previous = next;
            // A line feed that is the last byte of the file starts no further line: the 4 bytes of
            // "a", LF, "b", LF give the starts 0 and 2, but not 4.
            if (next < fileSize)
                part.offsets.append(next);
        }
        part.maxLength = longest;
        offset += got;
        // The counter feeds only the progress report and orders no other data, so relaxed is
        // enough.
        scanned.fetch_add(got, std::memory_order_relaxed);
    }
    part.whole = offset >= end;
}

} // namespace

LineIndex::LineIndex() = default;

LineIndex::~LineIndex()
{
    mMapping.reset();
    if (mFd >= 0)
        ::close(mFd);
}

const MappedFile* LineIndex::mapped() const
{
    // The fast path takes no lock. mMapTried is set after mMapped, both with release, so a thread
    // that sees true here also sees the pointer that belongs to it.
    if (mMapTried.load(std::memory_order_acquire))
        return mMapped.load(std::memory_order_acquire);
    const std::lock_guard<std::mutex> lock(mMappingLock);
    // Tested again under the lock, as another thread may have mapped the file meanwhile. A null
    // result counts as tried too and is not attempted again until dropMapping(). Without an open
    // file nothing is marked, so a later call can still map.
    if (!mMapTried.load(std::memory_order_relaxed) && mFd >= 0) {
        mMapping = MappedFile::map(mFd, mFileSize);
        mMapped.store(mMapping.get(), std::memory_order_release);
        mMapTried.store(true, std::memory_order_release);
    }
    return mMapping.get();
}

void LineIndex::dropMapping()
{
    // Puts the state back to untried, so the next mapped() maps whatever file is open then. The
    // lock does not cover pointers handed out earlier: callers must be done with them.
    const std::lock_guard<std::mutex> lock(mMappingLock);
    mMapped.store(nullptr, std::memory_order_release);
    mMapping.reset();
    mMapTried.store(false, std::memory_order_release);
}

void LineIndex::setupLineIndex(const QString& path, const BuildControl& control)
{
    build(path, control);
}

void LineIndex::recalcLineIndex(const QString& path, const BuildControl& control)
{
    // Differs from setupLineIndex() only in this demand for an open file; both then close the old
    // descriptor and index path from scratch.
    if (mFd < 0)
        throw NilObjectException(QStringLiteral("LineIndex::recalcLineIndex -- the index has no open file"));
    build(path, control);
}

// Gives a path under which this process can open the very file the index holds, even after it was
// renamed or deleted or another file took its name. It works only while mFd stays open.
QString LineIndex::reopenPath(const QString& path) const
{
    if (mFd < 0)
        return path;
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(mFd);
    struct stat viaHandle
    {
    };
    struct stat opened
    {
    };
    // The path through /proc is used only if it leads to the same device and inode as the
    // descriptor. Where /proc is not mounted, the stat fails and the caller gets its own path
    // back.
    if (::stat(handle.constData(), &viaHandle) != 0 || ::fstat(mFd, &opened) != 0 ||
        viaHandle.st_dev != opened.st_dev || viaHandle.st_ino != opened.st_ino)
        return path;
    return QString::fromLatin1(handle);
}

void LineIndex::cleanUp()
{
    if (mFd < 0)
        throw NilObjectException(QStringLiteral("LineIndex::cleanUp -- the index has no open file"));
    // The offsets and the line count are left in place, so lineStart() still answers, while reads
    // fail on the negative descriptor. A second cleanUp() throws.
    dropMapping();
    ::close(mFd);
    mFd = -1;
}

void LineIndex::build(const QString& path, const BuildControl& control)
{
    // The old file is given up before the new one is opened, so after any exception from here on
    // the index has no open file. The new table is stored only once the whole scan has succeeded.
    dropMapping();
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    // Opening a named pipe for reading would wait for a writer: open without waiting, then refuse
    // anything that is not a regular file.
    const QByteArray native = NativeFileName::encode(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw IOException(QStringLiteral("Cannot open the file \"%1\": %2").arg(path, systemError(errno)));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // close() may change errno, so the code is saved first.
        const int code = errno;
        ::close(fd);
        // info started out zeroed, so a mode of 0 means that fstat itself failed, and only then is
        // the system's error text used.
        throw IOException(QStringLiteral("Cannot read the file \"%1\": %2")
                              .arg(path, S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder")
                                         : info.st_mode != 0   ? QStringLiteral("it is not a regular file")
                                                               : systemError(code ? code : EINVAL)));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The size is fixed here: bytes appended later are not indexed.
    const qint64 size = qint64(info.st_size);

    int threads = control.threads;
    // One thread per full 16 MiB, so 40 MiB get 2 threads and anything below 32 MiB gets one. A
    // positive control.threads is taken as it is.
    if (threads <= 0)
        threads = int(std::clamp<qint64>(size / kBytesPerThread, 1, scanWorkers()));
    threads = std::max(1, threads);
    // Every part starts on a page of the file, so every read does.
    const qint64 share = std::max<qint64>((size / threads + kPage - 1) / kPage * kPage, kPage);

    std::atomic<qint64> scanned{0};
    std::vector<Part> parts(static_cast<size_t>(threads));
    // Declared after parts and scanned, so it is destroyed first. A future from std::async waits
    // in its destructor, so even when get() throws below, no thread outlives the locals it refers
    // to.
    std::vector<std::future<void>> running;
    for (int t = 0; t < threads; ++t) {
        // With 10000 bytes and 2 threads the share is 5000 rounded up to 8192, which gives the
        // parts 0 to 8192 and 8192 to 10000. If the rounding uses up the file early, later parts
        // are empty.
        const qint64 begin = std::min(size, t * share);
        const qint64 end = t == threads - 1 ? size : std::min(size, (t + 1) * share);
        // Each thread writes its own element of parts, which is not resized meanwhile, so the
        // results need no lock.
        running.push_back(std::async(std::launch::async, [&, begin, end, t] {
            scanPart(fd, begin, end, size, scanned, control.cancel, parts[size_t(t)]);
        }));
    }
    for (auto& part : running) {
        // Progress is reported from the calling thread, about every 50 ms, and not from the
        // scanning threads.
        while (part.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (control.progress)
                control.progress(scanned.load(), size);
        // Throws again here whatever the scanning thread threw, such as a failed allocation.
        part.get();
    }
    // Checked after the threads have ended, as a cancelled part merely returns early and looks
    // like a short one.
    if (control.cancel && control.cancel->load()) {
        ::close(fd);
        throw CancelledException(QStringLiteral("Indexing of \"%1\" was cancelled").arg(path));
    }
    for (const Part& part : parts) {
        if (part.error) {
            ::close(fd);
            throw IOException(
                QStringLiteral("Cannot read the file \"%1\": %2").arg(path, systemError(part.error)));
        }
    }
    if (control.progress)
        control.progress(size, size);

    // Shared by all indexes in the process, so no two builds get the same id, even in different
    // objects; the first is 1.
    static std::atomic<quint64> builds{0};
    mFd = fd;
    mId = ++builds;
    mFileSize = size;
    // Taken before the file was read: a write while it was indexed moves them.
    {
        const std::lock_guard lock(mTimesLock);
        mCheckedTimes = FileTimes{size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
    }
    // What was found about the file indexed before says nothing about this one.
    mFound.store(int(Change::None), std::memory_order_release);
    mSegments.clear();
    mBlockSums.clear();
    mBlockSums.reserve(size_t((size + kCheckBlock - 1) / kCheckBlock));
    // A part read short ends the sums: the next part's blocks would not follow on.
    for (const Part& part : parts) {
        mBlockSums.insert(mBlockSums.end(), part.sums.begin(), part.sums.end());
        if (!part.whole)
            break;
    }
    mLineCount = 0;
    qint64 longest = 0;
    std::vector<Pending> unmeasured;
    for (size_t t = 0; t < parts.size(); ++t) {
        Part& part = parts[t];
        longest = std::max(longest, part.maxLength);
        unmeasured.insert(unmeasured.end(), part.unmeasured.begin(), part.unmeasured.end());
        // A part without a line start lies wholly inside a line of an earlier part and gets no
        // segment.
        if (part.offsets.empty())
            continue;
        if (!mSegments.empty()) {
            // The last line of the part before ends where this part's first line starts.
            Segment& before = mSegments.back();
            mLineCount += before.offsets.size();
            before.offsets.finish(part.offsets.firstStart());
        }
        mSegments.push_back(Segment{mLineCount, std::move(part.offsets)});
    }
    if (!mSegments.empty()) {
        mSegments.back().offsets.finish(size);
        mLineCount += mSegments.back().offsets.size();
        // The last line of every part crossed into the next one (or ends the file).
        for (const Segment& segment : mSegments) {
            const qint64 last = segment.offsets.size() - 1;
            unmeasured.push_back({segment.offsets.start(last), segment.offsets.stop(last)});
        }
    }
    // Longest in bytes first, so that few lines have to be read again. Once a line has no more
    // bytes than the longest text has characters, neither it nor any after it can win: with 120
    // found so far, one of 130 bytes is measured and one of 90 ends the loop.
    std::sort(unmeasured.begin(), unmeasured.end(),
              [](const Pending& a, const Pending& b) { return a.stop - a.start > b.stop - b.start; });
    for (const Pending& line : unmeasured) {
        if (line.stop - line.start <= longest)
            break;
        longest = std::max(longest, textLength(line.start, line.stop));
    }
    setMaxLineLength(longest);
}

// Records a finding so that it can only get worse: None may become Shorter or WrittenOver, Shorter
// may become WrittenOver, and WrittenOver stays until the next build. When another thread gets in
// first, the exchange fails, found is reloaded and the conditions are tested again. sChangesFound
// therefore rises once per step and not once per report.
void LineIndex::noteChange(Change change) const
{
    // A file found shorter may turn out written over too, which is what a search must tell.
    int found = mFound.load(std::memory_order_acquire);
    while (change != Change::None && Change(found) != change && Change(found) != Change::WrittenOver)
        if (mFound.compare_exchange_weak(found, int(change), std::memory_order_acq_rel)) {
            sChangesFound.fetch_add(1, std::memory_order_acq_rel);
            return;
        }
}

// Tells whether the indexed bytes are still there. The same size and times as at the last check
// give the earlier answer at once; otherwise the file is read and compared block by block. A file
// that merely grew counts as unchanged, as only the indexed part is compared.
LineIndex::Change LineIndex::changeSinceIndexed() const
{
    if (mFd < 0 || foundChange() == Change::WrittenOver)
        return foundChange();
    struct stat info
    {
    };
    if (::fstat(mFd, &info) != 0)
        return foundChange();
    // Taken before the file is read: a write meanwhile moves them past what is kept here.
    const FileTimes now{qint64(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
    {
        const std::lock_guard lock(mTimesLock);
        if (now == mCheckedTimes)
            return foundChange();
    }
    // The blocks the index has checksums of that the file still holds whole, a piece at a time.
    qint64 checked = std::min(mFileSize, qint64(mBlockSums.size()) * kCheckBlock);
    // The sum of a block the file no longer holds whole cannot be compared: if two and a half
    // blocks are left, two are checked.
    if (now.size < mFileSize)
        checked = std::min(checked, now.size / kCheckBlock * kCheckBlock);
    AlignedBuffer piece = alignedBuffer(std::min(kScanBlock, std::max<qint64>(checked, 1)));
    for (qint64 at = 0; at < checked; at += kScanBlock) {
        const qint64 want = std::min(kScanBlock, checked - at);
        const qint64 got = readFully(mFd, piece.get(), want, at);
        // Returns without storing the new times, so the next call tries the check again.
        if (got < 0)
            return foundChange();
        if (got < want) {
            noteChange(Change::Shorter);
            return foundChange();
        }
        if (!holdsIndexedBytes(at, at + want, piece.get())) {
            noteChange(Change::WrittenOver);
            return foundChange();
        }
    }
    if (now.size < mFileSize)
        noteChange(Change::Shorter);
    // Stored only after a complete pass; from now on a file with these times is not read again.
    const std::lock_guard lock(mTimesLock);
    mCheckedTimes = now;
    return foundChange();
}

void LineIndex::setMaxLineLength(qint64 length)
{
    mMaxLineLength = std::max(mMaxLineLength, length);
}

const LineIndex::Segment& LineIndex::segmentOf(qint64 line) const
{
    const auto it =
        std::upper_bound(mSegments.begin(), mSegments.end(), line,
                         [](qint64 value, const Segment& segment) { return value < segment.firstLine; });
    return *(it - 1);
}

qint64 LineIndex::lineStart(qint64 line) const
{
    if (line < 0 || line >= mLineCount)
        return -1;
    const Segment& segment = segmentOf(line);
    return segment.offsets.start(line - segment.firstLine);
}

// The stop is the position after the line feed, which is the next line's start or the file size,
// so stop minus start includes the line end.
qint64 LineIndex::lineStop(qint64 line) const
{
    if (line < 0 || line >= mLineCount)
        return -1;
    const Segment& segment = segmentOf(line);
    return segment.offsets.stop(line - segment.firstLine);
}

// Finds the line that holds the byte at offset; a line feed belongs to the line it ends. Offsets
// outside the indexed size give -1.
qint64 LineIndex::lineAtOffset(qint64 offset) const
{
    if (offset < 0 || offset >= mFileSize || mLineCount == 0)
        return -1;
    const auto it = std::upper_bound(
        mSegments.begin(), mSegments.end(), offset,
        [](qint64 value, const Segment& segment) { return value < segment.offsets.firstStart(); });
    if (it == mSegments.begin())
        return -1;
    const Segment& segment = *(it - 1);
    return segment.firstLine + segment.offsets.find(offset);
}

// Does the work of lineAtOffset() for offsets that mostly rise: it goes on from the segment of the
// last call instead of searching them all. mSegment is a position in the index's segments, so a
// cursor must not be kept across a rebuild.
qint64 LineIndex::Cursor::seek(qint64 offset, qint64& start)
{
    const std::vector<Segment>& segments = mIndex->mSegments;
    if (offset < 0 || offset >= mIndex->mFileSize || segments.empty() ||
        offset < segments.front().offsets.firstStart())
        return -1;
    // The walk below goes forward only, so an offset before the current segment starts over from
    // the first.
    if (!mOffsets || offset < mFrom) {
        mSegment = 0;
        mOffsets.reset();
    }
    const size_t before = mSegment;
    while (mSegment + 1 < segments.size() && segments[mSegment + 1].offsets.firstStart() <= offset)
        ++mSegment;
    // mOffsets belongs to one segment and is made anew when the walk has moved to another;
    // otherwise it carries on from the last call.
    if (!mOffsets || mSegment != before)
        mOffsets.emplace(segments[mSegment].offsets);
    mFrom = segments[mSegment].offsets.firstStart();
    mTo = mSegment + 1 < segments.size() ? segments[mSegment + 1].offsets.firstStart() : mIndex->mFileSize;
    mFirstLine = segments[mSegment].firstLine;
    return mFirstLine + mOffsets->find(offset, start);
}

// Widens a range to whole checksum blocks, which is what holdsIndexedBytes() can judge. A range
// from the middle of block 2 into block 3 becomes blocks 2 and 3 whole, cut at the file size if
// block 3 is the last. An end at or before begin counts as one byte.
bool LineIndex::checkedStretch(qint64 begin, qint64 end, qint64& from, qint64& to) const
{
    if (begin < 0 || begin >= mFileSize)
        return false;
    from = begin / kCheckBlock * kCheckBlock;
    to = std::min(mFileSize, (std::max(end, begin + 1) + kCheckBlock - 1) / kCheckBlock * kCheckBlock);
    return true;
}

// data must hold the bytes from position from up to to. False means "not confirmed": it is also
// the answer for a start off a block boundary, an end inside a block, or a block without a
// checksum.
bool LineIndex::holdsIndexedBytes(qint64 from, qint64 to, const char* data) const
{
    if (from < 0 || from % kCheckBlock != 0 || to > mFileSize)
        return false;
    for (qint64 at = from; at < to; at += kCheckBlock) {
        const auto k = size_t(at / kCheckBlock);
        // The last block of the file may be shorter, and its checksum was taken over just those
        // bytes.
        const qint64 size = std::min(kCheckBlock, mFileSize - at);
        if (k >= mBlockSums.size() || at + size > to ||
            BlockChecksum::of(data + (at - from), qsizetype(size)) != mBlockSums[k])
            return false;
    }
    return true;
}

qint64 LineIndex::indexBytes() const
{
    // Counts capacity and not size, as the reserved memory is held too.
    qint64 bytes = qint64(mBlockSums.capacity() * sizeof(quint32));
    for (const auto& segment : mSegments)
        bytes += segment.offsets.bytes();
    return bytes;
}

// line counts from 0, but lineOrdinal from 1. The character length is not stored, so each call
// reads the line from the file. A line outside the file gives a default entry.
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

// Counts UTF-16 units, as QString does: a character of 4 bytes in UTF-8 gives 2. Pure ASCII needs
// no decoding, as each byte is one unit.
qint64 LineIndex::decodedLength(const char* data, qsizetype length)
{
    if (TextBuffers::isAscii(data, length))
        return length;
    // Decoded in pieces cut after an ASCII byte, where no sequence can continue, so a huge line
    // costs no more memory than a piece.
    constexpr qsizetype kPiece = 1 << 20;
    qint64 units = 0;
    for (qsizetype at = 0; at < length;) {
        qsizetype cut = std::min(length, at + kPiece);
        if (cut < length) {
            qsizetype back = cut;
            // Goes back to just after the last ASCII byte. If the piece would end inside the 3
            // bytes of a euro sign after an "a", it ends after the "a" and the sign opens the next
            // piece.
            while (back > at && quint8(data[back - 1]) >= 0x80)
                --back;
            // If the piece has no ASCII byte at all, it is made longer instead, up to and
            // including the next one, or to the end.
            if (back > at)
                cut = back;
            else
                while (cut < length && quint8(data[cut - 1]) >= 0x80)
                    ++cut;
        }
        units += QString::fromUtf8(data + at, cut - at).size();
        at = cut;
    }
    return units;
}

qint64 LineIndex::textLength(qint64 begin, qint64 stop) const
{
    // Read in blocks, each cut before a byte that starts a character (or is ASCII), where the
    // decoder counts the same as over the whole line, and never right after a CR, which the next
    // block's LF would take off the text; the line end is taken off the last block.
    constexpr qint64 kBlock = 1 << 20;
    constexpr qsizetype kLongestSequence = 4;
    const qint64 total = stop - begin;
    std::vector<char> block(size_t(std::min(kBlock, std::max<qint64>(total, 1)) + 8));
    qint64 units = 0;
    qint64 at = begin;
    while (at < stop) {
        const qint64 want = std::min(kBlock, stop - at);
        const qint64 got = readFully(mFd, block.data(), want, at);
        // A failed read or a shorter file ends the count with what was measured up to there.
        if (got <= 0)
            break;
        qsizetype use = qsizetype(got);
        const bool last = at + got >= stop;
        if (last)
            use = textBytes(block.data(), use);
        else {
            const auto startsCharacter = [&block](qsizetype i) {
                const quint8 byte = quint8(block[size_t(i)]);
                return byte < 0x80 || byte >= 0xC0;
            };
            qsizetype cut = use - 1;
            const qsizetype lowest = std::max<qsizetype>(1, use - 2 * kLongestSequence);
            // With 1048576 bytes read and the last two the beginning of a 3-byte character, cut
            // goes from 1048575, a continuation byte, to 1048574, the lead byte. The block then
            // ends before that character. The search looks back at most 8 bytes.
            while (cut >= lowest && !(startsCharacter(cut) && block[size_t(cut - 1)] != '\r'))
                --cut;
            // Only a run of continuation bytes or of CRs has no such cut near its end.
            if (cut >= lowest)
                use = cut;
            else if (block[size_t(use - 1)] == '\r' && use > 1)
                --use;
        }
        units += decodedLength(block.data(), use);
        // Moves on by the bytes used, not by those read, so what was cut off is read again with
        // the next block. use is at least 1, so the loop advances.
        at += last ? got : use;
        if (last)
            break;
    }
    return units;
}

qint64 LineIndex::readInto(qint64 offset, qint64 length, char* out) const
{
    if (mFd < 0)
        return -1;
    return readFully(mFd, out, length, offset);
}

// True only if the whole length arrived. After a short read out keeps the bytes that did come,
// which readWholeLines() relies on to save the complete lines; after an error it is empty.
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
        // Only a range inside the indexed size proves that the file shrank; a request beyond it
        // would be short anyway.
        if (offset + length <= mFileSize)
            noteChange(Change::Shorter);
        if (error)
            *error = kShorterMessage;
        return false;
    }
    return true;
}

QString LineIndex::decodeLine(const char* data, qsizetype length)
{
    return QString::fromUtf8(data, textBytes(data, length));
}

// Moves the range into the file and changes the caller's variables. With 10 lines, -3 to 4 becomes
// 0 to 4, and 20 to 25 becomes 9 to 10, the last line. An empty result means the range can be
// read, otherwise it is the message to show.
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
    if (mLineCount == 0)
        return QStringLiteral("the file is empty");
    if (first < 0 || first >= mLineCount)
        return QStringLiteral("line %1 is outside the file").arg(first);
    return {};
}

bool LineIndex::holdsLongLine(qint64 first, qint64 end) const
{
    bool found = false;
    forEachLine(first, end, [&found](qint64, qint64 start, qint64 stop) {
        found = found || stop - start > kMaxLineBytes;
    });
    return found;
}

// Reads at most kMaxLineBytes of each line into one buffer. Line k lies in bytes from starts[k] to
// starts[k + 1], so starts has one entry more than positions, which holds the file offsets. Those
// are needed because cut lines leave gaps between buffer and file.
QString LineIndex::readHeads(qint64 first, qint64 end, QByteArray& bytes, std::vector<qint64>& starts,
                             std::vector<qint64>& positions) const
{
    // Whole lines next to each other are read in one piece; a long line's head ends its piece.
    struct Piece
    {
        qint64 offset;
        qint64 length;
    };
    std::vector<Piece> pieces;
    qint64 total = 0;
    starts.clear();
    positions.clear();
    forEachLine(first, end, [&](qint64, qint64 start, qint64 stop) {
        const qint64 kept = std::min(stop - start, kMaxLineBytes);
        starts.push_back(total);
        positions.push_back(start);
        // True while the line before was kept whole. After a cut line the next start lies further
        // on, so a new piece begins.
        if (!pieces.empty() && pieces.back().offset + pieces.back().length == start)
            pieces.back().length += kept;
        else
            pieces.push_back({start, kept});
        total += kept;
    });
    starts.push_back(total);
    QString error;
    try {
        bytes.resize(qsizetype(total));
    } catch (const std::bad_alloc&) {
        bytes.clear();
        error = QStringLiteral("%1 bytes of lines do not fit in memory").arg(total);
    }
    qint64 at = 0;
    for (const Piece& piece : pieces) {
        if (!error.isEmpty())
            break;
        const qint64 got = readInto(piece.offset, piece.length, bytes.data() + at);
        if (got < piece.length) {
            if (got >= 0)
                noteChange(Change::Shorter);
            error = got < 0 ? systemError(errno) : kShorterMessage;
            // Drops the part of the buffer that was never filled, so that its size tells below
            // which lines are complete.
            bytes.resize(qsizetype(at + std::max<qint64>(got, 0)));
            break;
        }
        at += got;
    }
    size_t complete = 0;
    // With starts 0, 10, 30 and 45 and 35 bytes read, the first two lines are complete: starts
    // becomes 0, 10, 30 and positions keeps two entries. A line read in part is left out.
    while (complete + 1 < starts.size() && starts[complete + 1] <= bytes.size())
        ++complete;
    starts.resize(complete + 1);
    positions.resize(complete);
    return error;
}

// first and end come back as the range really used. The result can hold both lines and an error:
// the lines are those read whole before the trouble.
LineIndex::ReadResult LineIndex::readLines(qint64& first, qint64& end) const
{
    ReadResult result;
    result.error = clampRange(first, end);
    if (!result.error.isEmpty())
        return result;
    if (end <= first)
        return result;
    if (holdsLongLine(first, end)) {
        QByteArray bytes;
        std::vector<qint64> starts;
        std::vector<qint64> positions;
        result.error = readHeads(first, end, bytes, starts, positions);
        for (size_t k = 0; k < positions.size(); ++k)
            result.lines.append(std::make_shared<LineDescriptor>(
                first + qint64(k), positions[k],
                decodeLine(bytes.constData() + starts[k], qsizetype(starts[k + 1] - starts[k]))));
        return result;
    }
    QByteArray bytes;
    std::vector<qint64> starts;
    qint64 begin = 0;
    const QString error = readWholeLines(first, end, bytes, starts, begin);
    // starts ends with a closing entry, so there is one line fewer than entries; it is empty if no
    // line could be kept.
    const qint64 complete = starts.empty() ? 0 : qint64(starts.size()) - 1;
    // Sized beforehand so that each line has its own slot: the threads need no lock, and the order
    // does not depend on which one ends first.
    std::vector<std::shared_ptr<LineDescriptor>> made(static_cast<size_t>(complete));
    // Decoding is the bulk of a large read; it runs on several threads.
    const int workers = complete >= 8192 ? scanWorkers() : 1;
    parallelFor(complete, workers, [&](qint64 from, qint64 to, int) {
        for (qint64 i = from; i < to; ++i) {
            // Positions here count from the start of the buffer; adding begin gives the place in
            // the file.
            const qint64 lineBegin = starts[size_t(i)];
            const qint64 lineEnd = starts[size_t(i) + 1];
            made[size_t(i)] = std::make_shared<LineDescriptor>(
                first + i, lineBegin + begin,
                decodeLine(bytes.constData() + lineBegin, qsizetype(lineEnd - lineBegin)));
        }
    });
    result.lines.reserve(qsizetype(made.size()));
    for (auto& line : made)
        result.lines.append(std::move(line));
    result.error = error;
    return result;
}

// Fills the page even when it returns an error, with the lines that were read whole. Only an
// unusable range leaves the page untouched.
QString LineIndex::populateBufferForLines(qint64& first, qint64& end, PageBuffer& page) const
{
    if (QString error = clampRange(first, end); !error.isEmpty())
        return error;
    if (holdsLongLine(first, end)) {
        QByteArray bytes;
        std::vector<qint64> starts;
        std::vector<qint64> positions;
        QString error = readHeads(first, end, bytes, starts, positions);
        // Read before positions is moved into the page. If no line was complete, the base comes
        // from the index.
        const qint64 base = positions.empty() ? lineStart(first) : positions.front();
        page.setLines(first, base, std::move(bytes), std::move(starts), std::move(positions));
        return error;
    }
    // One read; the page makes each line's record when it is first asked for.
    QByteArray bytes;
    std::vector<qint64> starts;
    qint64 begin = 0;
    const QString error = readWholeLines(first, end, bytes, starts, begin);
    page.setLines(first, begin, std::move(bytes), std::move(starts));
    return error;
}

// Reads the lines in one go. On return starts holds the beginning of each complete line, counted
// from begin, and a closing entry. If nothing complete came, it is empty.
QString LineIndex::readWholeLines(qint64 first, qint64 end, QByteArray& bytes, std::vector<qint64>& starts,
                                  qint64& begin) const
{
    begin = lineStart(first);
    const qint64 stop = end > first ? lineStop(end - 1) : begin;
    QString error;
    // The result is not tested, as a short read still leaves usable lines; error and the size of
    // bytes carry the outcome.
    readBytes(begin, stop - begin, bytes, &error);
    starts.reserve(size_t(end - first + 1));
    forEachLine(first, end, [&](qint64, qint64 start, qint64 stopAt) {
        // For lines at 100 to 110 and 110 to 130 with only 25 bytes read, the first ends at 10 and
        // stays, the second would end at 30 and is left out. starts becomes 0 and 10.
        if (stopAt - begin <= bytes.size())
            starts.push_back(start - begin);
    });
    // Written over in place since it was indexed (a shell's ">", a rotation's copy-and-truncate),
    // the file holds other lines at the old offsets: pieces of them are not shown as lines.
    const qint64 complete = qint64(starts.size());
    if (!startsAfterLineFeeds(bytes.constData(), bytes.size(), starts, complete)) {
        noteChange(Change::WrittenOver);
        starts.clear();
        return kWrittenOverReadMessage;
    }
    // Added after the line feed check, which takes only real line starts.
    if (complete > 0)
        starts.push_back(lineStop(first + complete - 1) - begin);
    return error;
}

bool LineIndex::startsAfterLineFeeds(const char* data, qint64 size, const std::vector<qint64>& starts,
                                     qint64 count)
{
    // Begins at the second line, as the byte before the first is not in data. For "ab", LF, "cd"
    // with starts 0 and 3, the byte at 2 is tested. With fewer than two lines there is nothing to
    // test and the answer is true.
    for (qint64 k = 1; k < count; ++k) {
        const qint64 before = starts[size_t(k)] - 1;
        if (before < 0 || before >= size || data[before] != '\n')
            return false;
    }
    return true;
}
