#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// How a process ends that faults where no guard answers: by SIGBUS, as without any guard; under the
// address or the thread sanitizer, as its runtime ends it on a deadly signal, after its report.
#if defined(SKELVANE_SANITIZE_ADDRESS)
inline const auto kEndedByTheFault = testing::ExitedWithCode(1);
inline constexpr char kFaultReport[] = "AddressSanitizer: BUS on unknown address";
#elif defined(SKELVANE_SANITIZE_THREAD)
inline const auto kEndedByTheFault = testing::ExitedWithCode(66);
inline constexpr char kFaultReport[] = "ThreadSanitizer: BUS on unknown address";
#else
inline const auto kEndedByTheFault = testing::KilledBySignal(SIGBUS);
inline constexpr char kFaultReport[] = "";
#endif

// Reads past the end of a file cut short under a mapping that no guard knows of, so the process
// ends by the fault; a guard that swallowed it ends it with status 11 or 12 instead. The file is
// unlinked at once: nothing of it is left behind.
[[noreturn]] inline void faultOutsideEveryGuardedMapping()
{
    constexpr size_t kSize = 3 * 4096;
    const QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/skelvane-fault-XXXXXX"));
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        std::_Exit(3);
    ::unlink(path.data());
    const std::vector<char> bytes(kSize, 'a');
    if (::write(fd, bytes.data(), kSize) != ssize_t(kSize))
        std::_Exit(4);
    void* own = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
    if (own == MAP_FAILED || ::ftruncate(fd, 0) != 0)
        std::_Exit(5);
    const volatile char* past = static_cast<const char*>(own) + kSize - 4096;
    std::_Exit(*past == 0 ? 11 : 12);
}
