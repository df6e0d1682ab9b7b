#pragma once

#include "logfile/SearchDescriptor.h"
#include "model/ActionTreeNode.h"
#include "run/MappingPass.h"
#include "run/ProgressMsgDesc.h"
#include "run/ResultLines.h"
#include "run/RunSnapshot.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class DynamicBuffer;
class MacroTable;
class RegexDescriptor;
class searchStats;
class VariableTable;

// One run of an analysis tree, without widgets: the walk from the selected node, the combined file
// search of the top-level searches, the searches over a parent's hits, the actions, the mapping
// pass and the outcome of each node.
//
// How an analysis window drives it (the seam):
//   1. UI thread, when Run is chosen: RunSnapshot::take(selected tree node), a copy of the window's
//      variables (copyVariables), the window's command handlers (in registration order, the macro
//      handler bound to the window's macro table) and the file buffer go into a Setup.
//   2. Worker thread: execute() walks the snapshot and returns the error lines in the order they
//      arose. It reads no widget and nothing of the window. setKillSearch(1) from any thread is
//      Cancel: it stops the search running at that moment, or the system command of the readying
//      running then, or, in a node's actions and mappings, the script running then and every script
//      of that node that starts later (each told as a mapping error of its line); every other
//      action runs on every line, and the walk goes on, every node it enters afterwards run in full.
//      stopRun() ends the whole run at its next check (every node, search, mapping pass, script
//      and, inside them, every few lines).
//   3. UI thread, after the worker has finished: commit() puts each worked-on node's hits, and a
//      pattern or compiled form the run changed, into the tree's own search and each passed node's
//      outcome colour on its tree item; commitVariables writes the run's variables back;
//      resultLines() is the hand-over of the selected node's hits to the results viewer
//      (populateResultsListBox).
// RunCommand (run/widgets) does all of this behind the progress window.
class AnalysisRun
{
public:
    static inline const QString kRootFileText = QStringLiteral("Root File");
    static inline const QString kReportsText = QStringLiteral("Reports");
    static inline const QString kSystemCallType = QStringLiteral("sysc");
    static inline const QString kNoFileMessage =
        QStringLiteral("The analysis has no open log file to search");
    // %1: the megabytes that were still free.
    static inline const QString kLowMemoryMessage =
        QStringLiteral("The run was stopped because memory ran low (%1 MB left). Nothing of it was kept: "
                       "the analysis shows what it showed before the run. A narrower search, or fewer "
                       "actions on it, needs less.");

    // Runs a system-call action with the log file's path; its output lines are the hits.
    using SystemCall = std::function<SearchResults(const ActionTreeNode& action, const QString& filePath)>;

    struct Setup
    {
        std::unique_ptr<RunSnapshot> tree;
        // The run's own variables; the window's table gets them back through commitVariables.
        std::shared_ptr<VariableTable> variables;
        ActionTreeNode::List commandHandlers;
        std::shared_ptr<DynamicBuffer> fileBuffer;
        // None runs each "sysc" action's own command through SystemCallActionTreeNode.
        SystemCall systemCall;
    };

    explicit AnalysisRun(Setup setup);
    AnalysisRun(const AnalysisRun&) = delete;
    AnalysisRun& operator=(const AnalysisRun&) = delete;

    // Worker: runs the selected node and everything below it and returns the error lines. Catches
    // every failure: one that leaves the walk becomes the last line. Stamps the statistics' end
    // time when they have a start time. progress, when given, follows the run's phase.
    QStringList execute(searchStats& stats, ProgressMsgDesc* progress = nullptr);

    // Any thread: the kill flags, the run's and its file buffer's. 1 (Cancel) stops the search
    // running at that moment, the readying's system command running then, or the scripts of the
    // node's actions and mappings from then on; every node the walk enters sets both back to 0,
    // and the run goes on to its end.
    void setKillSearch(qint64 value);
    qint64 killSearch() const { return mKillSearch.load(); }
    // Any thread: ends the whole run, as when its window or the program closes: the running work
    // stops at its next check and the walk enters no further node.
    void stopRun();
    bool runStopped() const { return mStopRun.load() == 1; }
    // Any thread: stops the whole run before the kernel would kill the program for want of memory;
    // the run then ends with kLowMemoryMessage as its last error line. Its results are not to be
    // committed: what remains free would not hold the steps that show them.
    void stopForLowMemory(qint64 availableBytes);
    bool stoppedForLowMemory() const { return mStoppedWithFree.load() >= 0; }
    bool wasCancelled() const { return killSearch() == 1; }

    // The steps of the walk, public for the window that calls them one by one.
    QStringList runRegexCommandOnTreeNode(RunNode* node, searchStats& stats, qint64 passFlag);
    // Readies the searches (the variables put into a copy of each pattern, which is compiled after
    // every variable once they have changed it; the system commands of a search without a pattern)
    // and runs those with a pattern together in one pass over the file. The pattern texts stay as
    // the user wrote them.
    void doRegexParallelFileSearch(const QList<RunNode*>& searches, searchStats& stats);
    // Runs nodeDesc's pattern, with the variables put in, over the lines of parentDesc's hits;
    // nodeDesc's hits become the matching lines. A pattern the variables changed becomes nodeDesc's
    // own (setSearchDetails); one that does not compile is told and the former compiled pattern is
    // used, and with none the node finds nothing. A line the match fails on (a match limit) counts
    // as not matched; returns the notice of such lines ("3 lines could not be searched: ..."), or an
    // empty text.
    QString doRegexNodeSearch(RegexDescriptor* parentDesc, RegexDescriptor* nodeDesc, searchStats& stats);
    // The mapping pass over hits, through the run's command handlers and variables.
    QStringList processMappings(SearchResults& results, searchStats& stats);
    // One search alone over the whole file, variables put into its pattern for this search only.
    // Throws RegexException for a pattern that does not compile, NilObjectException without a file.
    void doRegexFileSearch(RegexDescriptor* node);

    // The pattern with the variables' values put in, one variable after the other in the table's
    // order (VariableTable::substituteVariables); afterEach sees the text after each variable.
    static QString putVariablesIntoPattern(const QString& pattern, const VariableTable* table,
                                           const std::function<void(const QString&)>& afterEach = {});
    // The run's own table: the window's variables as they are when Run is chosen.
    static std::shared_ptr<VariableTable> copyVariables(const VariableTable& table);
    // Makes the window's table hold the variables as the run left them.
    static void commitVariables(VariableTable& table, const VariableTable& runVariables);

    RunSnapshot& tree() { return *mTree; }
    VariableTable* variables() const { return mVariables.get(); }
    // The selected node's hits as the run left them; none when it has no search.
    const ResultLines& resultLines() const { return mResultLines; }
    const SearchResults* selectedHits() const;

    // Called on the worker as each phase of the run begins (a benchmark or a test acts on it).
    void setPhaseObserver(std::function<void(ProgressMsgDesc::Phase)> observer)
    {
        mPhaseObserver = std::move(observer);
    }

    // UI thread, after execute(): RunSnapshot::commit.
    void commit(const RunSnapshot::ColourOf& colourOf);

private:
    bool killed() const { return killSearch() == 1; }
    // The start of every visit: the kill flags back to 0, unless the run is stopped (then they stay
    // 1 and the visit enters nothing). False when the run is stopped.
    bool enterVisit();
    // The start of a node's actions and mappings, and of each system command of the readying: a
    // Cancel that came before (one that cut the node's search short, or stopped the command before)
    // leaves this one to run in full.
    void beginActionStep();
    void setPhase(ProgressMsgDesc::Phase phase);
    QStringList runTopNode(RunNode& node, searchStats& stats);
    QStringList runSearchNode(RunNode& node, searchStats& stats, qint64 passFlag);
    void searchStep(RunNode& node, searchStats& stats);
    QStringList runChildren(RunNode& node, searchStats& stats, qint64 passFlag);
    void colourChild(RunNode& child, const QStringList& childErrors) const;
    // Before the run changes hits it did not make, it takes copies of them: the tree's own hits,
    // which a viewer may be showing, are never written by the worker.
    static void takeOwnHits(RunNode& node);
    // The node's recording and mapping passes, shared out among threads when its mapping allows it.
    MappingPass::Outcome recordAndMapHits(RegexDescriptor& search, searchStats& stats);
    SearchResults runSystemCall(const ActionTreeNode& action);

    std::unique_ptr<RunSnapshot> mTree;
    std::shared_ptr<VariableTable> mVariables;
    ActionTreeNode::List mHandlers;
    std::shared_ptr<DynamicBuffer> mBuffer;
    SystemCall mSystemCall;
    // The macro table of the macro handler, which tells what a macro command does with variables.
    std::shared_ptr<MacroTable> mMacros;
    std::atomic<qint64> mKillSearch{0};
    // 1 once the whole run is to end; never cleared.
    std::atomic<qint64> mStopRun{0};
    // What the scripts of the node's actions and mappings and the readying's system commands read:
    // 1 after a Cancel during them, or once the run is stopped. A script that never ends or a
    // command that never returns is stopped only so. The recording and mapping walks, and the
    // other actions in them, read mStopRun alone.
    std::atomic<qint64> mActionKill{0};
    // The bytes free when the run was stopped for want of memory; -1 while it was not.
    std::atomic<qint64> mStoppedWithFree{-1};
    ProgressMsgDesc* mProgress = nullptr;
    std::function<void(ProgressMsgDesc::Phase)> mPhaseObserver;
    ResultLines mResultLines;
};
