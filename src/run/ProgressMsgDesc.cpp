/*
 * Guards the message, error lines and statistics of one run with a mutex, and formats the counters
 * as a line of text. Getters return copies made under the lock, so callers go on working with them
 * after it is released.
 */
#include "run/ProgressMsgDesc.h"

#include "platform/Exceptions.h"

#include <QMutexLocker>

QString ProgressMsgDesc::formatStatistics(const searchStats& stats, qint64 elapsedMs)
{
    // Hours are dropped and nothing is zero-padded: 3725000 ms gives 3725 s, shown as "2:5".
    const qint64 seconds = elapsedMs / 1000;
    return QStringLiteral("Time: ") + QString::number((seconds / 60) % 60) + QStringLiteral(":") +
           QString::number(seconds % 60) + QStringLiteral(", #Lines: ") +
           QString::number(stats.lineCnt.load()) + QStringLiteral(", #Rgx Ops: ") +
           QString::number(stats.totalRegexOps.load()) + QStringLiteral(", #Actions: ") +
           QString::number(stats.totalActionOps.load());
}

QString ProgressMsgDesc::getMsg() const
{
    // The local pointer keeps the statistics alive while they are formatted outside the lock, even
    // if setStats replaces them meanwhile.
    const std::shared_ptr<searchStats> statistics = stats();
    if (!statistics)
        throw NilObjectException(QStringLiteral("ProgressMsgDesc::getMsg -- the run has no statistics"));
    // msecsTo returns 0 for an invalid date, so an unset start would otherwise pass for a run of
    // no length.
    if (!statistics->startTime.isValid())
        throw NilObjectException(
            QStringLiteral("ProgressMsgDesc::getMsg -- the run's start time was never set"));
    return formatStatistics(*statistics, statistics->startTime.msecsTo(QDateTime::currentDateTime()));
}

QString ProgressMsgDesc::msg() const
{
    QMutexLocker lock(&mMutex);
    return mMsg;
}

QStringList ProgressMsgDesc::errs() const
{
    QMutexLocker lock(&mMutex);
    return mErrs;
}

std::shared_ptr<searchStats> ProgressMsgDesc::stats() const
{
    QMutexLocker lock(&mMutex);
    return mStats;
}

bool ProgressMsgDesc::isDone() const
{
    QMutexLocker lock(&mMutex);
    return mMsg.compare(kDoneMsg, Qt::CaseInsensitive) == 0;
}

void ProgressMsgDesc::setMsg(const QString& text)
{
    QMutexLocker lock(&mMutex);
    mMsg = text;
}

void ProgressMsgDesc::setStats(std::shared_ptr<searchStats> statistics)
{
    QMutexLocker lock(&mMutex);
    mStats = std::move(statistics);
}

void ProgressMsgDesc::publishDone(std::shared_ptr<searchStats> statistics, QStringList errorLines)
{
    QMutexLocker lock(&mMutex);
    mStats = std::move(statistics);
    mMsg = kDoneMsg;
    mErrs = std::move(errorLines);
    // phase() reads without the lock, so Finished alone does not tell a reader that the other
    // fields are visible; isDone does.
    mPhase.store(Phase::Finished, std::memory_order_relaxed);
}
