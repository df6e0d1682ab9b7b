/*
 * Carries one run from the selected node to the refreshed window, holding the calling thread until
 * it is over. The inputs are copied into an AnalysisRun, a worker thread works on that copy while
 * the modal progress window is shown, and the results are committed after the worker has ended.
 * The host's lists and outputs are filled last, since they read the hits that the commit put into
 * the tree.
 */
#include "run/widgets/RunCommand.h"

#include "app/MainWindowPreferencesState.h"
#include "logfile/searchStats.h"
#include "model/MyTreeViewNode.h"
#include "platform/UIThread.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"
#include "run/AnalysisRun.h"
#include "run/PopulateResultsThread.h"
#include "run/ProgressMsgDesc.h"
#include "run/RunHost.h"
#include "run/widgets/ResultsProgress.h"
#include "vars/VariableTable.h"

#include <QScopeGuard>

void RunCommand::runCmdForSelectedNode(RunHost& host)
{
    UIThread::check(QStringLiteral("RunCommand::runCmdForSelectedNode"));
    const std::shared_ptr<MyTreeViewNode> selected = host.selectedNode();

    auto record = std::make_shared<ProgressMsgDesc>();
    auto stats = std::make_shared<searchStats>();
    stats->setParent(host.runWindow());
    const MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    if (prefs && prefs->getShowRegexStats())
        stats->enabled = true;
    stats->setStartTime();
    record->setStats(stats);

    // May be null: the run then starts with an empty table, and no variables are written back at
    // the end.
    VariableTable* windowVariables = host.varTable();
    AnalysisRun::Setup setup;
    setup.tree = RunSnapshot::take(selected);
    setup.variables =
        windowVariables ? AnalysisRun::copyVariables(*windowVariables) : std::make_shared<VariableTable>();
    setup.commandHandlers = host.commandHandlers();
    setup.fileBuffer = host.fileBuffer();
    setup.systemCall = host.systemCall();
    AnalysisRun run(std::move(setup));

    PopulateResultsThread thread(stats);
    thread.msgDesc = record;
    thread.regexWindow = &run;
    ResultsProgress progress(record, &run, &host);
    // The queued connection runs the handler in the progress window's thread, not in the worker
    // that is ending.
    guardedConnect(
        &thread, &QThread::finished, &progress, QStringLiteral("ResultsProgress::workerFinished"),
        [&progress] { progress.workerFinished(); }, Qt::QueuedConnection);
    // The window's closing stops the run while it goes on.
    host.setActiveRun(&run);
    // Unregisters the run if an exception leaves this function early, so the host does not keep a
    // pointer to a destroyed local.
    auto runOver = qScopeGuard([&host] { host.setActiveRun(nullptr); });
    run.setKillSearch(0);
    thread.start();
    ModalService::instance().showModal(&progress);
    // The window closes only after "Done"; whatever closed it, no worker outlives the command.
    if (!thread.isFinished())
        run.stopRun();
    // The commit below reads nodes the worker writes to, so it has to wait for the thread's end.
    thread.wait();
    runOver.dismiss();
    host.setActiveRun(nullptr);
    // Stopped for want of memory: the window keeps what it had, and the run's hits go with it.
    if (run.stoppedForLowMemory())
        return;

    run.commit(preferenceColour);
    if (windowVariables && run.variables())
        AnalysisRun::commitVariables(*windowVariables, *run.variables());
    // The write-back above is complete by now; only the steps that would touch the window are
    // skipped.
    if (host.closedDuringRun())
        return;
    host.refreshTree();

    // Declared out here because hits may refer to it until the last output is made.
    SearchResults noHits;
    const std::shared_ptr<RegexDescriptor> search = selected ? selected->getSearchDescriptor() : nullptr;
    SearchResults& hits = search ? search->getResults() : noHits;
    host.populateResultsListBox(run.resultLines().hasList() ? run.resultLines()
                                                            : ResultLines::fromHits(hits));
    host.generateSystemCmds(hits);
    host.generateTables(hits);
    host.generateReports(hits, false);
    host.cmdTreeSelectionChanged();
    host.refreshVarTable();
}

// An empty result makes the commit leave the item's text colour as it is, while its outcome is
// still stored.
std::optional<Color> RunCommand::preferenceColour(RunNode::Outcome outcome)
{
    const MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    if (!prefs)
        return std::nullopt;
    switch (outcome) {
    case RunNode::Outcome::Error:
        return prefs->getRegexTreeErrorResultsColor(-1);
    case RunNode::Outcome::NoResults:
        return prefs->getRegexTreeNoResultsColor(-1);
    case RunNode::Outcome::Results:
        return prefs->getRegexTreeGoodResultsColor(-1);
    case RunNode::Outcome::None:
        break;
    }
    return std::nullopt;
}
