#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/LineOffsets.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class MappedFile;
class PageBuffer;

// Optional control of an index build: a cancel flag polled while scanning, and a progress callback
// called on the building thread with the bytes scanned so far and the file size.
struct LineIndexBuildControl
{
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(qint64 done, qint64 total)> progress;
    int threads = 0; // 0 picks a count from the machine and the file size
};

// The byte offset of the start of every line of a file, built in one parallel pass and kept
// compressed (LineOffsets); nothing else is kept per line. A line ends at LF; a last line without
// LF counts. A line's text is its bytes without the LF and without one CR right before it (or at
// the end of the file), decoded from UTF-8 with a replacement character for each invalid sequence;
// its length in characters is that text's length. The file stays open for the life of the index
// and is read with positional reads, so readers on several threads never disturb each other, and
// a file that shrinks gives short reads, never a fault. Walks over many scattered lines may read
// them mapped (mapped()), which is guarded against the same.
class LineIndex
{
public:
    struct LineIndexDescriptorT
    {
        qint64 bytePosition = 0;
        qint64 lineOrdinal = 0;
        qint64 charLength = 0;
        quint8 present = 0;
    };

    using BuildControl = LineIndexBuildControl;

    // The lines of one range read, and the failure message when the read failed part way.
    struct ReadResult
    {
        LineList lines;
        QString error;
    };

    // Why a search stops on a file whose text changed in place since it was indexed: its lines no
    // longer start where the index says.
    static inline const QString kWrittenOverMessage =
        QStringLiteral("the file has changed since it was indexed; reload it to search it");
    // The same for a read of lines to show: none of them is given.
    static inline const QString kWrittenOverReadMessage =
        QStringLiteral("the file has changed since it was indexed; reload it to see its lines");
    // Why a read of lines stops where the file ends before the index says it does.
    static inline const QString kShorterMessage =
        QStringLiteral("the file is shorter than when it was indexed");

    LineIndex();
    ~LineIndex();
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Throws IOException when the file cannot be opened or read or is not a regular file,
    // CancelledException on cancel. The path goes to the system as its native bytes.
    void setupLineIndex(const QString& path, const BuildControl& control = {});
    void recalcLineIndex(const QString& path, const BuildControl& control = {});
    // Tells this index, as built, from every other: readers that keep bytes of a file compare it.
    quint64 id() const { return mId; }
    void cleanUp();
    bool isOpen() const { return mFd >= 0; }
    // A name that opens the very file this index reads, even after another file has taken its path
    // (a rotated log): the process's own handle where the system offers one, else path.
    QString reopenPath(const QString& path) const;

    qint64 getMaxFileLine() const { return mLineCount; }
    qint64 getMinFileLine() const { return 0; }
    qint64 getMaxLineLength() const { return mMaxLineLength; }
    void setMaxLineLength(qint64 length);
    // The entry of a 0-based line, or the empty entry outside the index. Reads the line to count
    // its characters.
    LineIndexDescriptorT getIndex(qint64 line) const;

    // Byte offset of a line's first byte; -1 outside the index.
    qint64 lineStart(qint64 line) const;
    // Byte offset one past the line's LF (or the end of the file for a last line without LF).
    qint64 lineStop(qint64 line) const;
    // The 0-based line that holds a byte offset; -1 outside the file.
    qint64 lineAtOffset(qint64 offset) const;
    // lineAtOffset for ascending offsets, in one forward walk over the index (a run of hits in file
    // order): far offsets are found by a search, near ones by walking on from the last.
    class Cursor
    {
    public:
        explicit Cursor(const LineIndex& index) : mIndex(&index) {}
        // As lineAtOffset; start gets the line's start.
        qint64 lineAtOffset(qint64 offset, qint64& start)
        {
            if (offset >= mFrom && offset < mTo)
                return mFirstLine + mOffsets->find(offset, start);
            return seek(offset, start);
        }
        // One past the end of the line the last lineAtOffset gave (which was not -1).
        qint64 stop() const { return mOffsets->stop(); }

    private:
        // Finds the part of the index that holds offset and the line in it.
        qint64 seek(qint64 offset, qint64& start);

        const LineIndex* mIndex;
        size_t mSegment = 0;
        std::optional<LineOffsets::Cursor> mOffsets;
        // The offsets [mFrom, mTo) of the current part, whose first line is mFirstLine.
        qint64 mFrom = 0;
        qint64 mTo = 0;
        qint64 mFirstLine = 0;
    };
    qint64 fileSize() const { return mFileSize; }
    // The memory the offsets take, for measurements.
    qint64 indexBytes() const;

    // A page or a read of lines holds at most this many bytes of one line, its head: the view shows
    // no more of a line, and a line of gigabytes (a file of zeros without a line end) would
    // otherwise take three times its size in memory as it is shown.
    static constexpr qint64 kMaxLineBytes = qint64(256) << 20;

    // Reads lines [first, end) after clamping both to the file as a page fill does; the clamped
    // bounds go back through the arguments. Never throws for a read failure: the message comes back
    // with the lines read before it.
    ReadResult readLines(qint64& first, qint64& end) const;
    // Fills the page with lines [first, end) (clamped as above); returns the failure message, or an
    // empty text.
    QString populateBufferForLines(qint64& first, qint64& end, PageBuffer& page) const;

    // Reads bytes [offset, offset + length) into out; false on a read failure or a short file.
    bool readBytes(qint64 offset, qint64 length, QByteArray& out, QString* error = nullptr) const;
    // Reads as many of the bytes [offset, offset + length) as the file has into out; the count, or
    // -1 on a read failure.
    qint64 readInto(qint64 offset, qint64 length, char* out) const;
    // The file's bytes as indexed, mapped on first use; none when the system will not map them.
    const MappedFile* mapped() const;
    // The index keeps a checksum (BlockChecksum) of each block of kCheckBlock bytes of the file as
    // it read them, the last block ending with the file: bytes read back later, a hit's line long
    // after its search, are known to be the ones indexed, not only their lines' bounds, for the cost
    // of a sum made once while the index is built.
    static constexpr qint64 kCheckBlock = 4096;
    // What a look at one block of bytes against its checksum found, kept where several records'
    // checks read the same bytes so that each block is summed once.
    enum class BlockCheck : qint8 { NotSummed, AsIndexed, Changed };
    // The blocks that hold bytes [begin, end), and at least the byte at begin: [from, to), from a
    // block's start to a block's end or the indexed end of the file. False when begin lies past it.
    bool checkedStretch(qint64 begin, qint64 end, qint64& from, qint64& to) const;
    // Whether data holds the bytes [from, to) that checkedStretch gave as the file had them when it
    // was indexed.
    bool holdsIndexedBytes(qint64 from, qint64 to, const char* data) const;
    // What reads of the file found since it was indexed: nothing, or that it no longer holds the
    // bytes the index read (written over, edited in place) or ends before them. A finding holds
    // until the file is indexed anew; only WrittenOver takes the place of Shorter.
    enum class Change { None, WrittenOver, Shorter };
    Change foundChange() const { return Change(mFound.load(std::memory_order_acquire)); }
    // Told by a read that met such a change; each new finding counts in changesFound.
    void noteChange(Change change) const;
    // How many indexes have found their file changed so far: whoever keeps lines it read before
    // reads them again when this moves.
    static quint64 changesFound() { return sChangesFound.load(std::memory_order_acquire); }
    // Whether the file still holds the bytes the index read, as far as it has their checksums and
    // the file is as long: WrittenOver when a block differs, Shorter when the file ends before the
    // index does but holds what it still has as it was (foundChange then tells what was found).
    // The file is read for it only when its size or times moved since it was last found as
    // indexed: a file written over with lines of the same lengths keeps every line's bounds, which
    // is all a search checks, and an append moves the times too.
    Change changeSinceIndexed() const;
    // The length of a line's text without its line end (LF, CR LF, or a CR that ends the file).
    static qsizetype textBytes(const char* data, qsizetype length)
    {
        if (length > 0 && data[length - 1] == '\n')
            --length;
        if (length > 0 && data[length - 1] == '\r')
            --length;
        return length;
    }
    // Turns the bytes of one line (line end included or not) into its text.
    static QString decodeLine(const char* data, qsizetype length);
    // The length in characters of the text decodeLine makes of the same bytes, without making it.
    static qint64 decodedLength(const char* data, qsizetype length);
    // Calls visit(line, start, stop) for lines first..end-1 (clamped to the index) in order.
    template <typename Visit> void forEachLine(qint64 first, qint64 end, Visit&& visit) const;

    // Whether the lines that starts[1 .. count - 1] give (offsets into data, size bytes) start right
    // after a line feed, as every line but the first did when the file was indexed: a file written
    // over in place since holds other lines at the old offsets.
    static bool startsAfterLineFeeds(const char* data, qint64 size, const std::vector<qint64>& starts,
                                     qint64 count);

private:
    struct Segment
    {
        qint64 firstLine = 0;
        LineOffsets offsets;
    };

    void build(const QString& path, const BuildControl& control);
    // Unmaps the file before it is closed or indexed anew; no reader may use the mapping then.
    void dropMapping();
    // Clamps [first, end) to the file as both reads do; the message when the range cannot be read.
    QString clampRange(qint64& first, qint64& end) const;
    // Whether one of lines [first, end) is longer than kMaxLineBytes.
    bool holdsLongLine(qint64 first, qint64 end) const;
    // Reads lines [first, end) into bytes with only the head of each line longer than
    // kMaxLineBytes: line k's kept bytes are [starts[k], starts[k + 1]) and it lies at positions[k]
    // in the file. Only lines whose kept bytes were all read are listed; returns the read failure.
    QString readHeads(qint64 first, qint64 end, QByteArray& bytes, std::vector<qint64>& starts,
                      std::vector<qint64>& positions) const;
    // Reads lines [first, end) whole in one piece from begin, where the first of them starts: line
    // k's bytes are [starts[k], starts[k + 1]). Only lines read whole are listed, and none where the
    // file was written over in place since it was indexed; returns the read failure or that message.
    QString readWholeLines(qint64 first, qint64 end, QByteArray& bytes, std::vector<qint64>& starts,
                           qint64& begin) const;
    const Segment& segmentOf(qint64 line) const;
    qint64 textLength(qint64 begin, qint64 stop) const;

    int mFd = -1;
    mutable std::mutex mMappingLock;
    mutable std::unique_ptr<MappedFile> mMapping;
    mutable std::atomic<const MappedFile*> mMapped{nullptr};
    mutable std::atomic<bool> mMapTried{false};
    quint64 mId = 0;
    qint64 mFileSize = 0;
    qint64 mLineCount = 0;
    qint64 mMaxLineLength = 0;
    // The offsets of the lines each scanning thread found, in file order; none is empty.
    std::vector<Segment> mSegments;
    // The checksum of each block of the file as indexed, as far as the index read it whole.
    std::vector<quint32> mBlockSums;
    mutable std::atomic<int> mFound{int(Change::None)};
    // The file's size and times when it was last found to hold the bytes indexed.
    struct FileTimes
    {
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const FileTimes&) const = default;
    };
    mutable std::mutex mTimesLock;
    mutable FileTimes mCheckedTimes;
    static inline std::atomic<quint64> sChangesFound{0};
};

template <typename Visit> void LineIndex::forEachLine(qint64 first, qint64 end, Visit&& visit) const
{
    first = std::max<qint64>(first, 0);
    end = std::min(end, mLineCount);
    while (first < end) {
        const Segment& segment = segmentOf(first);
        const qint64 segmentEnd = std::min(end, segment.firstLine + segment.offsets.size());
        segment.offsets.forEach(
            first - segment.firstLine, segmentEnd - segment.firstLine,
            [&](qint64 k, qint64 start, qint64 stop) { visit(segment.firstLine + k, start, stop); });
        first = segmentEnd;
    }
}
