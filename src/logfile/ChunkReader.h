#pragma once

#include <QString>
#include <QtGlobal>
#include <utility>

class LineIndex;
class MappedFile;
class ScanChunk;

// Reads the bytes of a chunk of lines into page-aligned memory kept from chunk to chunk (the kernel
// copies out of the page cache several times faster into a page-aligned buffer from a page-aligned
// file offset), or takes them where the file is mapped.
class ChunkReader
{
public:
    ChunkReader() = default;
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;
    ChunkReader(ChunkReader&& other) noexcept
        : mData(std::exchange(other.mData, nullptr)), mCapacity(std::exchange(other.mCapacity, 0))
    {
    }
    ~ChunkReader();

    // Reads lines first..last into chunk, or takes them where mapping maps them when it holds them
    // all; false with the error when they cannot be read or the file was written over. wholeBlocks:
    // the bytes to the end of the last line's block of the index's checksums are read too, as far
    // as the file holds them (ScanChunk::checkedBytes).
    bool read(const LineIndex& index, qint64 first, qint64 last, ScanChunk& chunk, QString& error,
              const MappedFile* mapping, bool wholeBlocks);

private:
    char* reserve(qint64 size);

    char* mData = nullptr;
    qint64 mCapacity = 0;
};
