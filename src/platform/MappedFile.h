#pragma once

#include <QtGlobal>
#include <cstddef>
#include <memory>

// A file's bytes mapped read-only, so that a walk over many scattered lines reads them where the
// page cache holds them instead of copying each stretch out first. A file cut short while it is
// mapped would end the process at the first read past its new end (the system raises SIGBUS): a
// process-wide handler maps zero pages over the rest of the mapping instead and marks it changed,
// and the reader, which asks changed() before it trusts a stretch, reads the file as before.
class MappedFile
{
public:
    // The first size bytes of the open file fd; none when the system will not map it (an empty
    // file, no address room, a file system that cannot).
    static std::unique_ptr<MappedFile> map(int fd, qint64 size);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return mData; }
    qint64 size() const { return mSize; }
    // Whether a read ran past the file's end since it was mapped: what the mapping gives from then
    // on may be zeros.
    bool changed() const;
    // How many bytes from offset on may be read through the mapping now: those that lie in it and
    // that the file still has; none once a read ran past the file's end.
    qint64 readable(qint64 offset) const;
    // Lets go of the pages of [offset, offset + length) this process has mapped: they no longer
    // count as its memory, the page cache keeps them, and a later read maps them again.
    void release(qint64 offset, qint64 length) const;
    // release, once no walk over a mapping has run for a while: a search right after another reads
    // the same pages, and mapping them again costs it more than reading them does.
    void releaseSoon(qint64 offset, qint64 length) const;
    // While one lives, the pages given to releaseSoon stay mapped. One per walk, on any thread.
    class Walk
    {
    public:
        Walk();
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
    };
    // Lets go at once of every page given to releaseSoon, walks or not; for tests.
    static void releaseLingering();

    // Guards a mapping made elsewhere in the process (the line-search library's), so that one
    // handler answers every fault: a read past the file's end in [begin, begin + length) gets
    // zeros from there to the mapping's end and marks its place changed. The place, or -1 when
    // every place is taken (the mapping is then not to be read). unguard before it is unmapped.
    static int guard(const void* begin, size_t length);
    static bool guardedChanged(int place);
    static void unguard(int place);

    // For tests: how many mappings are guarded now.
    static int guardedCount();

private:
    MappedFile(int fd, const char* data, qint64 size, int slot);

    int mFd;
    const char* mData;
    qint64 mSize;
    int mSlot;
};
