#pragma once

// What the whole-file benchmarks share: the process's peak resident memory, which can be reset so
// that one pass is measured on its own, and ripgrep's count of a pattern as the reference.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <malloc.h>

// A figure of /proc/self/status in KiB, key with its colon; 0 where the system does not say.
inline qint64 statusKiB(const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The peak resident memory in KiB since the last reset (or the start); 0 where the system does not say.
inline qint64 peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

// The memory resident now, in KiB; 0 where the system does not say.
inline qint64 residentKiB()
{
    return statusKiB("VmRSS:");
}

// Sets the peak to the memory resident now, so that peakResidentKiB() right after reads the start
// of a pass. What the process freed before (the last pass's results) goes back to the system first:
// left in the process, it would be reused by the pass, whose peak then reads lower by as much as
// the allocator happened to keep. keepFreed leaves it, for a measurement of the warm allocator.
inline void resetPeakResident(bool keepFreed = false)
{
    if (!keepFreed)
        malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Milliseconds of `rg -c PATTERN PATH`, with its count in *count when given.
inline qint64 rgCountMs(const QString& pattern, const QString& path, qint64* count = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    QProcess rg;
    rg.start(QStringLiteral("rg"), {QStringLiteral("-c"), pattern, path});
    rg.waitForFinished(-1);
    const qint64 ms = timer.elapsed();
    if (count)
        *count = rg.readAllStandardOutput().trimmed().toLongLong();
    return ms;
}

// Whether arg is the option "--name=value"; its value then goes to value.
inline bool option(const QString& arg, const char* name, QString& value)
{
    const QString prefix = QStringLiteral("--") + QLatin1String(name) + QLatin1Char('=');
    if (!arg.startsWith(prefix))
        return false;
    value = arg.mid(prefix.size());
    return true;
}
