#pragma once

#include <QThread>
#include <algorithm>
#include <future>
#include <sched.h>
#include <vector>

// The CPUs this process may run on (its affinity mask), at least one.
inline int affinityCpuCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, QThread::idealThreadCount());
}

// The one worker rule of every parallel pass: the CPUs this process may use, less one for the UI
// thread, at least one.
inline int scanWorkers()
{
    return std::max(1, affinityCpuCount() - 1);
}

// Runs body(begin, end, worker) over [0, count) split into at most `workers` contiguous parts,
// each on its own thread (the caller's thread takes the first part). Returns when all are done.
template <typename Body> void parallelFor(qint64 count, int workers, Body&& body)
{
    workers = int(std::max<qint64>(1, std::min<qint64>(workers, count)));
    if (workers <= 1) {
        if (count > 0)
            body(qint64(0), count, 0);
        return;
    }
    std::vector<std::future<void>> rest;
    const qint64 share = (count + workers - 1) / workers;
    for (int worker = 1; worker < workers; ++worker) {
        const qint64 begin = worker * share;
        const qint64 end = std::min(count, begin + share);
        if (begin < end)
            rest.push_back(
                std::async(std::launch::async, [&body, begin, end, worker] { body(begin, end, worker); }));
    }
    body(qint64(0), std::min(count, share), 0);
    for (auto& part : rest)
        part.get();
}
