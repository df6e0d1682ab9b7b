/*
 * Runs one analysis on a thread of its own: a failure becomes an error line instead of leaving the
 * thread, the selected node's hits are copied into searchResults, and the outcome then goes to the
 * shared record.
 */
#include "run/PopulateResultsThread.h"

#include "logfile/searchStats.h"
#include "run/AnalysisRun.h"
#include "run/ProgressMsgDesc.h"

PopulateResultsThread::PopulateResultsThread(std::shared_ptr<searchStats> statistics)
    : stats(std::move(statistics))
{
    setObjectName(QStringLiteral("PopulateResultsThread"));
}

PopulateResultsThread::~PopulateResultsThread()
{
    // A thread object is never destroyed under its running body.
    wait();
}

void PopulateResultsThread::Event_Run()
{
    QStringList errors;
    try {
        if (!stats)
            stats = std::make_shared<searchStats>();
        if (regexWindow) {
            errors = regexWindow->execute(*stats, msgDesc.get());
            if (const SearchResults* hits = regexWindow->selectedHits())
                searchResults = *hits;
        }
    } catch (const std::exception& failure) {
        // When execute itself throws, its list was never assigned and this is the only line.
        errors.append(QStringLiteral("The run stopped: ") + QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        errors.append(QStringLiteral("The run stopped on an unknown failure"));
    }
    if (msgDesc)
        msgDesc->publishDone(stats, std::move(errors));
}
