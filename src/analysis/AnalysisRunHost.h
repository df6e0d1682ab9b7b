#pragma once

#include "run/RunHost.h"

class RegexWindowFast;

// The analysis window as the Run command sees it: what a run reads from the window and where its
// outcome goes afterwards. A window of its own, so the window's fields keep their names.
class AnalysisRunHost : public RunHost
{
public:
    explicit AnalysisRunHost(RegexWindowFast& window) : mWindow(window) {}

    std::shared_ptr<MyTreeViewNode> selectedNode() const override;
    VariableTable* varTable() const override;
    ActionTreeNode::List commandHandlers() const override;
    std::shared_ptr<DynamicBuffer> fileBuffer() const override;
    QObject* runWindow() const override;
    bool closedDuringRun() const override;
    void setActiveRun(AnalysisRun* run) override;

    void showRunStatistics(const QString& timeText, const QString& regexOpsText,
                           const QString& actionOpsText) override;
    void refreshTree() override;
    void populateResultsListBox(const ResultLines& lines) override;
    void generateSystemCmds(SearchResults& hits) override;
    void generateTables(SearchResults& hits) override;
    void generateReports(SearchResults& hits, bool autoOnly) override;
    void cmdTreeSelectionChanged() override;
    void refreshVarTable() override;

    // Whether the panes held edits not applied yet when Run was chosen: the run may put variables
    // into the selected search's pattern, which is no edit of the user's.
    void setEditsPendingAtRun(bool pending) { mEditsPendingAtRun = pending; }

private:
    RegexWindowFast& mWindow;
    bool mEditsPendingAtRun = true;
};
