#pragma once

// What the window benchmarks share: timing a piece of work, one frame of a widget and the
// resident memory of the process.
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

inline double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1.0e6;
}

// The median time of several passes of work.
inline double medianMs(const std::function<void()>& work, int passes = 7)
{
    std::vector<double> times;
    for (int i = 0; i < passes; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(msSince(timer));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The process's resident memory in KiB, or -1 where the system does not say.
inline qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// One frame of a widget as the screen would get it: layout, then paint into an image.
inline double frameMs(QWidget* widget, const std::function<void()>& layout)
{
    QImage target(widget->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    if (layout)
        layout();
    widget->render(&target);
    return msSince(timer);
}
