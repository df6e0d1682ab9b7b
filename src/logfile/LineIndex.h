#pragma once

#include "logfile/LineDescriptor.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class PageBuffer;

// Optional control of an index build: a cancel flag polled while scanning, and a progress callback
// called on the building thread with the bytes scanned so far and the file size.
struct LineIndexBuildControl
{
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(qint64 done, qint64 total)> progress;
    int threads = 0; // 0 picks a count from the machine and the file size
};

// The byte offset of the start of every line of a file, built in one pass; nothing else is kept
// per line. A line ends at LF; a CR right before the LF is not part of the line; a last line
// without LF counts. The file stays open for the life of the index and is read with positional
// reads, so readers on several threads never disturb each other.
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

    LineIndex() = default;
    ~LineIndex();
    LineIndex(const LineIndex&) = delete;
    LineIndex& operator=(const LineIndex&) = delete;

    // Throws IOException when the file cannot be opened or read, CancelledException on cancel.
    void setupLineIndex(const QString& path, const BuildControl& control = {});
    void recalcLineIndex(const QString& path, const BuildControl& control = {});
    void cleanUp();
    bool isOpen() const { return mFd >= 0; }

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
    qint64 fileSize() const { return mFileSize; }
    // The memory the offsets take, for measurements.
    qint64 indexBytes() const;

    // Reads lines [first, end) after clamping both to the file as a page fill does; the clamped
    // bounds go back through the arguments. Never throws for a read failure: the message comes back
    // with the lines read before it.
    ReadResult readLines(qint64& first, qint64& end) const;
    // Fills the page with lines [first, end) (clamped as above); returns the failure message, or an
    // empty text.
    QString populateBufferForLines(qint64& first, qint64& end, PageBuffer& page) const;

    // Reads bytes [offset, offset + length) into out; false on a read failure or a short file.
    bool readBytes(qint64 offset, qint64 length, QByteArray& out, QString* error = nullptr) const;
    // Turns the bytes of one line (line end included or not) into its text.
    static QString decodeLine(const char* data, qsizetype length);

private:
    void build(const QString& path, const BuildControl& control);
    void computeMaxLineLength();
    // Clamps [first, end) to the file as both reads do; the message when the range cannot be read.
    QString clampRange(qint64& first, qint64& end) const;
    qint64 offsetAt(qint64 line) const;
    qint64 textLength(qint64 begin, qint64 stop) const;

    int mFd = -1;
    qint64 mFileSize = 0;
    qint64 mLineCount = 0;
    qint64 mMaxLineLength = 0;
    // The offsets, in one vector per scanning thread, with the line number each segment begins at.
    std::vector<std::vector<qint64>> mSegments;
    std::vector<qint64> mSegmentFirstLine;
};
