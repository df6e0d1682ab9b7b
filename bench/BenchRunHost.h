#pragma once

#include "logfile/DynamicBuffer.h"
#include "model/MyTreeViewNode.h"
#include "run/ProgressMsgDesc.h"
#include "run/RunHost.h"
#include "run/widgets/ResultsProgress.h"
#include "run/widgets/RunCommand.h"
#include "vars/VariableTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

// A run's window for the benchmarks: the node, variables, handlers and file a run reads; each
// benchmark keeps what is handed over to the viewer in its own way.
class BenchRunHost : public RunHost
{
public:
    // One run through the Run command, in milliseconds from its start: the worker's "Done" (the
    // run's work), the progress window's close, and the Run command's return. The window closes at
    // a poll tick, up to ten seconds after "Done": a bench that timed only the window would time
    // the poll.
    struct RunTimes
    {
        qint64 doneMs = -1;
        qint64 closedMs = -1;
        qint64 returnedMs = -1;
    };

    BenchRunHost()
    {
        mPoll.setInterval(1);
        QObject::connect(&mPoll, &QTimer::timeout, [this] { poll(); });
    }

    // Runs the selected node through the Run command and times it (lastRun).
    void runTimed()
    {
        lastRun = {};
        mClock.start();
        RunCommand::runCmdForSelectedNode(*this);
        lastRun.returnedMs = mClock.elapsed();
    }

    std::shared_ptr<MyTreeViewNode> selectedNode() const override { return selected; }
    VariableTable* varTable() const override { return const_cast<VariableTable*>(&variables); }
    ActionTreeNode::List commandHandlers() const override { return handlers; }
    std::shared_ptr<DynamicBuffer> fileBuffer() const override { return buffer; }
    // The Run command names its run before the worker starts and lets go of it once the worker has
    // ended, after the progress window closed.
    void setActiveRun(AnalysisRun* run) override
    {
        if (run) {
            mPoll.start();
            return;
        }
        poll();
        mPoll.stop();
        if (mClock.isValid() && lastRun.closedMs < 0)
            lastRun.closedMs = mClock.elapsed();
    }

    std::shared_ptr<MyTreeViewNode> selected;
    VariableTable variables;
    ActionTreeNode::List handlers;
    std::shared_ptr<DynamicBuffer> buffer;
    RunTimes lastRun;

private:
    // The UI thread waits in the progress window's loop; a look at its record every millisecond
    // sees "Done" as it is written.
    void poll()
    {
        if (lastRun.doneMs >= 0 || !mClock.isValid())
            return;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<ResultsProgress*>(top))
                if (progress->msgDesc && progress->msgDesc->isDone()) {
                    lastRun.doneMs = mClock.elapsed();
                    return;
                }
    }

    QElapsedTimer mClock;
    QTimer mPoll;
};
