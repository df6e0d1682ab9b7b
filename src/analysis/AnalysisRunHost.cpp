#include "analysis/AnalysisRunHost.h"

#include "analysis/RAWEastContainerFast.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "model/RegexDescriptor.h"
#include "run/ResultLines.h"
#include "vars/VariableTable.h"

#include <QLabel>

std::shared_ptr<MyTreeViewNode> AnalysisRunHost::selectedNode() const
{
    return mWindow.getRegexCmdTree()->selectedSearchNode();
}

VariableTable* AnalysisRunHost::varTable() const
{
    return mWindow.varTable.get();
}

ActionTreeNode::List AnalysisRunHost::commandHandlers() const
{
    return mWindow.commandHandlers;
}

std::shared_ptr<DynamicBuffer> AnalysisRunHost::fileBuffer() const
{
    return mWindow.fileBuffer;
}

QObject* AnalysisRunHost::runWindow() const
{
    return &mWindow;
}

bool AnalysisRunHost::closedDuringRun() const
{
    return mWindow.isClosed();
}

void AnalysisRunHost::setActiveRun(AnalysisRun* run)
{
    mWindow.setActiveRun(run);
}

void AnalysisRunHost::showRunStatistics(const QString& timeText, const QString& regexOpsText,
                                        const QString& actionOpsText)
{
    RAWEastContainerFast* east = mWindow.EastContainerInst();
    east->deltaTimeLabel()->setText(timeText);
    east->totalRegexOpsLabel()->setText(regexOpsText);
    east->totalActionsOpsLabel()->setText(actionOpsText);
}

void AnalysisRunHost::refreshTree()
{
    mWindow.getRegexCmdTree()->refresh();
}

void AnalysisRunHost::populateResultsListBox(const ResultLines& lines)
{
    mWindow.populateResultsListBox(lines);
}

void AnalysisRunHost::cmdTreeSelectionChanged()
{
    // The run used the applied search; edits not applied yet stay in the panes for the user to
    // apply, and only the results pane shows the search again.
    if (mEditsPendingAtRun && mWindow.editsPending()) {
        const std::shared_ptr<MyTreeViewNode> node = mWindow.getRegexCmdTree()->selectedSearchNode();
        const std::shared_ptr<RegexDescriptor> search = node ? node->getSearchDescriptor() : nullptr;
        mWindow.populateResultsListBox(search ? ResultLines::fromHits(search->getResults())
                                              : ResultLines::none());
        return;
    }
    mWindow.cmdTreeSelectionChanged();
}

void AnalysisRunHost::refreshVarTable()
{
    if (mWindow.openVarTableWindow)
        mWindow.openVarTableWindow->refreshVarTable();
}

void AnalysisRunHost::generateSystemCmds(SearchResults& hits)
{
    mWindow.generateSystemCmds(hits);
}

void AnalysisRunHost::generateTables(SearchResults& hits)
{
    mWindow.generateTables(hits);
}

void AnalysisRunHost::generateReports(SearchResults& hits, bool autoOnly)
{
    mWindow.generateReports(hits, autoOnly);
}
