#pragma once

#include <QThread>
#include <algorithm>
#include <future>
#include <vector>

// Runs body(begin, end, worker) over [0, count) split into at most `workers` contiguous parts,
// each on its own thread (the caller's thread takes the first part). Returns when all are done.
template <typename Body>
void parallelFor(qint64 count, int workers, Body&& body)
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
            rest.push_back(std::async(std::launch::async, [&body, begin, end, worker] { body(begin, end, worker); }));
    }
    body(qint64(0), std::min(count, share), 0);
    for (auto& part : rest)
        part.get();
}

// Worker threads for the scans: half the machine, at most eight.
inline int scanWorkers()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 8);
}
