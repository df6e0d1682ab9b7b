#pragma once

#include "logfile/SearchDescriptor.h"
#include "model/ActionTreeNode.h"
#include "run/AnalysisRun.h"
#include "run/ResultLines.h"

#include <QString>
#include <memory>

class DynamicBuffer;
class MyTreeViewNode;
class QObject;
class VariableTable;

// What the Run command needs of the analysis window that runs it: what a run reads when Run is
// chosen, and where its outcome goes afterwards. Everything here is called on the UI thread, never
// while the worker runs; the window implements it and the results viewer plugs in through
// populateResultsListBox.
class RunHost
{
public:
    virtual ~RunHost() = default;

    // Read once when Run is chosen.
    virtual std::shared_ptr<MyTreeViewNode> selectedNode() const = 0;
    // The window's variables; the run works on a copy and writes it back when it is over.
    virtual VariableTable* varTable() const = 0;
    // The window's handler prototypes in registration order.
    virtual ActionTreeNode::List commandHandlers() const = 0;
    virtual std::shared_ptr<DynamicBuffer> fileBuffer() const = 0;
    // Runs the system command of a "sysc" action; none runs no command.
    virtual AnalysisRun::SystemCall systemCall() const { return {}; }
    // The window the run's statistics belong to.
    virtual QObject* runWindow() const { return nullptr; }
    // Whether the window closed while the run went on: it then gets nothing of the run after the
    // commit, since the outputs it would open or run would outlive it.
    virtual bool closedDuringRun() const { return false; }
    // The run while it goes on, none once it is over: a window that closes meanwhile stops it
    // (AnalysisRun::stopRun).
    virtual void setActiveRun(AnalysisRun* run) { Q_UNUSED(run); }

    // When statistics are on, the run's final figures for the three labels of the results pane.
    virtual void showRunStatistics(const QString& timeText, const QString& regexOpsText,
                                   const QString& actionOpsText)
    {
        Q_UNUSED(timeText);
        Q_UNUSED(regexOpsText);
        Q_UNUSED(actionOpsText);
    }
    // After the run, in this order: the outcome colours are on the tree items; the selected
    // node's hits go to the viewer; the post-run outputs get the selected node's own hit list
    // (system commands may replace its content); the panes show the selection again; an open
    // Data Table window lists the variables as the run left them.
    virtual void refreshTree() {}
    virtual void populateResultsListBox(const ResultLines& lines) = 0;
    virtual void generateSystemCmds(SearchResults& hits) { Q_UNUSED(hits); }
    virtual void generateTables(SearchResults& hits) { Q_UNUSED(hits); }
    virtual void generateReports(SearchResults& hits, bool autoOnly)
    {
        Q_UNUSED(hits);
        Q_UNUSED(autoOnly);
    }
    virtual void cmdTreeSelectionChanged() {}
    virtual void refreshVarTable() {}
};
