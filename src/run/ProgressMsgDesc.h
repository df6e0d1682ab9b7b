#pragma once

#include "logfile/searchStats.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

// The record one run shares with its progress window: the state message, the error lines and the
// statistics. The worker writes it, the window reads it; every field is read and written under the
// record's lock, and the final state ("Done", the statistics and the error lines) is published in
// one step, so a reader that sees "Done" sees the rest too.
class ProgressMsgDesc
{
public:
    static inline const QString kExecutingMsg = QStringLiteral("Executing regex and mappings.");
    static inline const QString kDoneMsg = QStringLiteral("Done");

    // What the worker is doing at the moment; observers (a benchmark, a test) read it.
    enum class Phase { Waiting, FileSearch, Recording, Mapping, NodeSearch, HandOver, Finished };

    // The statistics line shown while the run goes on:
    // "Time: m:s, #Lines: n, #Rgx Ops: n, #Actions: n". Throws NilObjectException without
    // statistics or without their start time.
    QString getMsg() const;
    // The same line for given statistics at a given elapsed time, in milliseconds.
    static QString formatStatistics(const searchStats& stats, qint64 elapsedMs);

    QString msg() const;
    QStringList errs() const;
    std::shared_ptr<searchStats> stats() const;
    // "Done", compared without letter case.
    bool isDone() const;

    void setMsg(const QString& text);
    void setStats(std::shared_ptr<searchStats> statistics);
    // The worker's last act: the statistics, "Done" and the error lines, in that order, together.
    void publishDone(std::shared_ptr<searchStats> statistics, QStringList errorLines);

    Phase phase() const { return mPhase.load(std::memory_order_relaxed); }
    void setPhase(Phase value) { mPhase.store(value, std::memory_order_relaxed); }

private:
    mutable QMutex mMutex;
    QString mMsg;
    QStringList mErrs;
    std::shared_ptr<searchStats> mStats;
    std::atomic<Phase> mPhase{Phase::Waiting};
};
