#include "platform/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Mappings guarded at once: one per open file is the common case; past this, files are read.
constexpr int kSlots = 512;

struct Slot
{
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> changed{false};
};

Slot gSlots[kSlots];
std::mutex gSlotsLock;
struct sigaction gPrevious
{
};
uintptr_t gPageSize = 4096;

// What the process did before, for a fault that lies in none of the guarded mappings.
void passOn(int signal, siginfo_t* info, void* context)
{
    if ((gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_sigaction) {
        gPrevious.sa_sigaction(signal, info, context);
        return;
    }
    if (!(gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_handler != SIG_DFL &&
        gPrevious.sa_handler != SIG_IGN) {
        gPrevious.sa_handler(signal);
        return;
    }
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    // A fault comes again on return and ends the process as it would have without us; a signal
    // another sent is sent again, unless it was to be ignored.
    if (info->si_code <= 0 && !(gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_handler == SIG_DFL)
        ::raise(SIGBUS);
}

// Whether the fault at lies in a guarded mapping and the rest of it now reads as zeros.
bool zeroGuardedFrom(uintptr_t at)
{
    for (Slot& slot : gSlots) {
        const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        slot.changed.store(true, std::memory_order_release);
        // Zeros over the rest of the mapping: the read that faulted goes on, and the reader, asking
        // changed(), reads the file instead.
        const uintptr_t page = at & ~(gPageSize - 1);
        return ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                      MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
    }
    return false;
}

// Only atomics and system calls here: the thread stopped anywhere.
void onBusError(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // A positive code is a fault of this process's own access; a signal sent by another has none.
    if (info->si_code <= 0 || !zeroGuardedFrom(reinterpret_cast<uintptr_t>(info->si_addr)))
        passOn(signal, info, context);
    errno = savedErrno;
}

// The one SIGBUS handler of the process: the line-search library guards its mappings here too
// (MappedFile::guard), so that no two handlers pass faults to each other.
void installGuard()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        gPageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action
        {
        };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &gPrevious);
    });
}

uintptr_t roundUp(uintptr_t bytes)
{
    return (bytes + gPageSize - 1) & ~(gPageSize - 1);
}

// The pages of ended walks, let go of on a thread of its own once no walk has run for kQuiet.
class Lingering
{
public:
    static constexpr auto kQuiet = std::chrono::seconds(3);
    static constexpr qint64 kPiece = 16 << 20;

    // Never destroyed: its thread may still wait when the process ends.
    static Lingering& instance()
    {
        static Lingering* lingering = new Lingering;
        return *lingering;
    }

    void add(const MappedFile* file, qint64 offset, qint64 length)
    {
        const std::lock_guard<std::mutex> hold(mLock);
        insert(mSpans[file], offset, offset + length);
        if (!mStarted) {
            mStarted = true;
            std::thread([this] { run(); }).detach();
        }
        mWake.notify_one();
    }
    // Before the file is unmapped: nothing of it is let go of after.
    void forget(const MappedFile* file)
    {
        const std::lock_guard<std::mutex> hold(mLock);
        mSpans.erase(file);
    }
    void walkBegins()
    {
        const std::lock_guard<std::mutex> hold(mLock);
        ++mWalks;
    }
    void walkEnds()
    {
        const std::lock_guard<std::mutex> hold(mLock);
        if (--mWalks == 0)
            mQuietSince = std::chrono::steady_clock::now();
        mWake.notify_one();
    }
    void releaseAll()
    {
        std::unique_lock<std::mutex> hold(mLock);
        releaseWhileQuiet(hold, false);
    }

private:
    static void insert(std::map<qint64, qint64>& spans, qint64 begin, qint64 end)
    {
        auto at = spans.upper_bound(begin);
        if (at != spans.begin() && std::prev(at)->second >= begin) {
            at = std::prev(at);
            begin = at->first;
            end = std::max(end, at->second);
            at = spans.erase(at);
        }
        while (at != spans.end() && at->first <= end) {
            end = std::max(end, at->second);
            at = spans.erase(at);
        }
        spans.emplace(begin, end);
    }

    // Each piece under the lock, so that no file is unmapped meanwhile; the lock is let go of between
    // pieces, so that a walk that begins stops it there (unless all must go) and a walk's reads wait
    // for one piece at most.
    void releaseWhileQuiet(std::unique_lock<std::mutex>& hold, bool whileQuiet)
    {
        while (!mSpans.empty() && !(whileQuiet && mWalks > 0)) {
            auto file = mSpans.begin();
            if (file->second.empty()) {
                mSpans.erase(file);
                continue;
            }
            const auto span = file->second.begin();
            const qint64 begin = span->first;
            const qint64 end = span->second;
            const qint64 cut = std::min(end, begin + kPiece);
            file->first->release(begin, cut - begin);
            file->second.erase(span);
            if (cut < end)
                file->second.emplace(cut, end);
            hold.unlock();
            std::this_thread::yield();
            hold.lock();
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> hold(mLock);
        for (;;) {
            mWake.wait(hold, [this] { return !mSpans.empty(); });
            if (mWalks > 0) {
                mWake.wait(hold, [this] { return mWalks == 0; });
                continue;
            }
            const auto due = mQuietSince + kQuiet;
            if (std::chrono::steady_clock::now() < due) {
                mWake.wait_until(hold, due);
                continue;
            }
            releaseWhileQuiet(hold, true);
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::map<const MappedFile*, std::map<qint64, qint64>> mSpans;
    int mWalks = 0;
    std::chrono::steady_clock::time_point mQuietSince{};
    bool mStarted = false;
};

} // namespace

std::unique_ptr<MappedFile> MappedFile::map(int fd, qint64 size)
{
    if (fd < 0 || size <= 0 || quint64(size) > std::numeric_limits<size_t>::max() / 2)
        return nullptr;
    void* data = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    const int slot = guard(data, size_t(size));
    if (slot < 0) {
        ::munmap(data, size_t(size));
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(new MappedFile(fd, static_cast<const char*>(data), size, slot));
}

int MappedFile::guard(const void* begin, size_t length)
{
    if (!begin || length == 0)
        return -1;
    installGuard();
    const auto first = reinterpret_cast<uintptr_t>(begin);
    const std::lock_guard<std::mutex> lock(gSlotsLock);
    for (int slot = 0; slot < kSlots; ++slot) {
        if (gSlots[slot].begin.load(std::memory_order_relaxed) != 0)
            continue;
        gSlots[slot].changed.store(false, std::memory_order_relaxed);
        gSlots[slot].end.store(first + roundUp(uintptr_t(length)), std::memory_order_release);
        gSlots[slot].begin.store(first, std::memory_order_release);
        return slot;
    }
    return -1;
}

bool MappedFile::guardedChanged(int place)
{
    return place >= 0 && place < kSlots && gSlots[place].changed.load(std::memory_order_acquire);
}

void MappedFile::unguard(int place)
{
    if (place < 0 || place >= kSlots)
        return;
    const std::lock_guard<std::mutex> lock(gSlotsLock);
    gSlots[place].begin.store(0, std::memory_order_release);
    gSlots[place].end.store(0, std::memory_order_release);
}

MappedFile::MappedFile(int fd, const char* data, qint64 size, int slot)
    : mFd(fd), mData(data), mSize(size), mSlot(slot)
{
}

MappedFile::~MappedFile()
{
    Lingering::instance().forget(this);
    unguard(mSlot);
    ::munmap(const_cast<char*>(mData), size_t(mSize));
}

bool MappedFile::changed() const
{
    return guardedChanged(mSlot);
}

qint64 MappedFile::readable(qint64 offset) const
{
    if (offset < 0 || offset >= mSize || changed())
        return 0;
    // A file cut short before the read is read as it is: only a cut meanwhile meets the guard.
    struct stat info
    {
    };
    if (::fstat(mFd, &info) != 0)
        return 0;
    return std::max<qint64>(0, std::min<qint64>(mSize, qint64(info.st_size)) - offset);
}

void MappedFile::release(qint64 offset, qint64 length) const
{
    offset = std::clamp<qint64>(offset, 0, mSize);
    length = std::clamp<qint64>(length, 0, mSize - offset);
    if (length == 0)
        return;
    const uintptr_t first = reinterpret_cast<uintptr_t>(mData + offset) & ~(gPageSize - 1);
    const uintptr_t end = roundUp(reinterpret_cast<uintptr_t>(mData + offset + length));
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void MappedFile::releaseSoon(qint64 offset, qint64 length) const
{
    if (length > 0)
        Lingering::instance().add(this, offset, length);
}

MappedFile::Walk::Walk()
{
    Lingering::instance().walkBegins();
}

MappedFile::Walk::~Walk()
{
    Lingering::instance().walkEnds();
}

void MappedFile::releaseLingering()
{
    Lingering::instance().releaseAll();
}

int MappedFile::guardedCount()
{
    const std::lock_guard<std::mutex> lock(gSlotsLock);
    int count = 0;
    for (const Slot& slot : gSlots)
        count += slot.begin.load(std::memory_order_relaxed) != 0 ? 1 : 0;
    return count;
}
