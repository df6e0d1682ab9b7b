#include "logfile/ChunkReader.h"

#include "logfile/LineIndex.h"
#include "logfile/ScanChunk.h"
#include "platform/MappedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kPage = 4096;
// A read from a page's start starts a block of the index's checksums.
static_assert(kPage % LineIndex::kCheckBlock == 0);

} // namespace

ChunkReader::~ChunkReader()
{
    std::free(mData);
}

char* ChunkReader::reserve(qint64 size)
{
    if (size > mCapacity) {
        std::free(mData);
        const qint64 capacity = std::max<qint64>((size + size / 8 + kPage - 1) / kPage * kPage, kPage);
        mData = static_cast<char*>(std::aligned_alloc(size_t(kPage), size_t(capacity)));
        mCapacity = mData ? capacity : 0;
    }
    return mData;
}

bool ChunkReader::read(const LineIndex& index, qint64 first, qint64 last, ScanChunk& chunk, QString& error,
                       const MappedFile* mapping, bool wholeBlocks)
{
    chunk.clear();
    chunk.firstLine = first;
    const qint64 base = index.lineStart(first);
    const qint64 stop = index.lineStop(last);
    if (base < 0 || stop < base) {
        error = QStringLiteral("line %1 is outside the file").arg(first);
        return false;
    }
    chunk.index = &index;
    chunk.count = last - first + 1;
    chunk.baseOffset = base;
    const qint64 alignedBase = base / kPage * kPage;
    const qint64 total = stop - alignedBase;
    const qint64 blocksEnd =
        wholeBlocks ? std::min(index.fileSize(), (stop + LineIndex::kCheckBlock - 1) /
                                                     LineIndex::kCheckBlock * LineIndex::kCheckBlock)
                    : stop;
    const qint64 wanted = std::max(total, blocksEnd - alignedBase);
    chunk.checkedBase = alignedBase;
    if (mapping && mapping->readable(alignedBase) >= total) {
        chunk.data = mapping->data() + base;
        chunk.checkedBytes = mapping->data() + alignedBase;
        chunk.checkedSize = std::min(mapping->readable(alignedBase), wanted);
    } else {
        char* bytes = reserve(wanted);
        if (!bytes) {
            error = QStringLiteral("%1 bytes of lines do not fit in memory").arg(wanted);
            return false;
        }
        const qint64 got = index.readInto(alignedBase, wanted, bytes);
        if (got < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got < total) {
            error = LineIndex::kShorterMessage;
            return false;
        }
        chunk.data = bytes + (base - alignedBase);
        chunk.checkedBytes = bytes;
        chunk.checkedSize = got;
    }
    chunk.size = stop - base;
    // Written over since it was indexed (a shell's ">", a rotation's copy-and-truncate), the file
    // holds other lines at the old offsets: cut there they would be pieces of other lines. So the
    // chunk ends after a line feed, unless it ends the indexed file, and so does every line the
    // searches look at (ScanChunk).
    if (stop < index.fileSize() && chunk.size > 0 && chunk.data[chunk.size - 1] != '\n') {
        error = LineIndex::kWrittenOverMessage;
        return false;
    }
    return true;
}
