#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <optional>

// The counters of one run, written by the worker and read by the progress window. Callers test
// `enabled` before they count.
class searchStats
{
public:
    virtual ~searchStats() = default;

    virtual void incActionOps(qint64 amount = -1) { add(totalActionOps, amount); }
    virtual void incLineCnt(qint64 amount = -1) { add(lineCnt, amount); }
    virtual void incRgxOps(qint64 amount = -1) { add(totalRegexOps, amount); }
    // Throws NilObjectException when the start time was never set.
    virtual void setEndTime();
    virtual void setParent(QObject* window) { parent = window; }
    virtual void setStartTime() { startTime = QDateTime::currentDateTime(); }

    // The run's length split as a date interval shows it; 0 while no end time is set.
    qint64 deltaMinutes() const { return deltaTime ? (*deltaTime / 60000) % 60 : 0; }
    qint64 deltaSeconds() const { return deltaTime ? (*deltaTime / 1000) % 60 : 0; }

    std::atomic<bool> enabled{false};
    std::atomic<qint64> lineCnt{0};
    std::atomic<qint64> totalActionOps{0};
    std::atomic<qint64> totalLines{0};
    std::atomic<qint64> totalRegexOps{0};
    QDateTime startTime;
    QDateTime endTime;
    std::optional<qint64> deltaTime; // milliseconds from startTime to endTime
    QPointer<QObject> parent;

private:
    static void add(std::atomic<qint64>& counter, qint64 amount)
    {
        counter.fetch_add(amount == -1 ? 1 : amount, std::memory_order_relaxed);
    }
};
