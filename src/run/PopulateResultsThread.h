#pragma once

#include "logfile/SearchDescriptor.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <memory>

class AnalysisRun;
class ProgressMsgDesc;
class searchStats;

// The worker thread of one run. Its body runs the analysis and, whatever happens in it, publishes
// the statistics, "Done" and every error line as its last act, so the progress window always
// closes and shows what went wrong. It never touches a widget.
class PopulateResultsThread : public QThread
{
public:
    explicit PopulateResultsThread(std::shared_ptr<searchStats> stats);
    ~PopulateResultsThread() override;

    // The body: the run's tree walk from its selected node.
    void Event_Run();

    std::shared_ptr<ProgressMsgDesc> msgDesc;
    // The run the body executes; it must outlive the thread's work.
    AnalysisRun* regexWindow = nullptr;
    // The selected node's hits as the run left them, set before "Done".
    SearchResults searchResults;
    std::shared_ptr<searchStats> stats;

    // QThread::wait, and then the body's end is seen: the wait locks inside Qt, where a thread
    // sanitizer cannot see it, so the order of the body's writes before what the waiter reads
    // is made visible here as well.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
    {
        return QThread::wait(deadline) && mBodyEnded.load(std::memory_order_acquire);
    }

protected:
    void run() override
    {
        Event_Run();
        mBodyEnded.store(true, std::memory_order_release);
    }

private:
    std::atomic<bool> mBodyEnded{false};
};
