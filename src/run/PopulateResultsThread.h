#pragma once

#include "logfile/SearchDescriptor.h"

#include <QThread>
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

protected:
    void run() override { Event_Run(); }
};
