/*
 * Plays the window's part in tests of the Run command. The getters feed a run from public fields
 * that a test fills in beforehand, and the callbacks log their names to one shared list, so a test
 * can check which steps ran and in what order.
 */
#pragma once

#include "../RunTestSupport.h"

#include "run/RunHost.h"
#include "vars/VariableTable.h"

#include <QStringList>

// An analysis window as the Run command sees it: a tree, its variables, handlers and file, and a
// record of what the run handed back, in order.
class TestHost : public RunHost
{
public:
    explicit TestHost(const QStringList& logLines) : log(logLines), handlers(allPrototypes()) {}

    std::shared_ptr<MyTreeViewNode> selectedNode() const override { return selected; }
    // The run writes into this table, so the const getter hands out a mutable pointer to the
    // member; a test then reads the assigned variables straight from the field.
    VariableTable* varTable() const override { return const_cast<VariableTable*>(&variables); }
    ActionTreeNode::List commandHandlers() const override { return handlers; }
    std::shared_ptr<DynamicBuffer> fileBuffer() const override { return log.buffer; }

    void showRunStatistics(const QString& time, const QString& regexOps, const QString& actionOps) override
    {
        calls.append("showRunStatistics");
        statistics = {time, regexOps, actionOps};
    }
    void refreshTree() override { calls.append("refreshTree"); }
    void populateResultsListBox(const ResultLines& lines) override
    {
        calls.append("populateResultsListBox");
        handedOver = lines;
    }
    void generateSystemCmds(SearchResults& hits) override
    {
        calls.append("generateSystemCmds");
        // Keeps the address, not a copy, so a test can check that the very list of the selected
        // node arrived here.
        systemCmdHits = &hits;
    }
    void generateTables(SearchResults&) override { calls.append("generateTables"); }
    void generateReports(SearchResults&, bool autoOnly) override
    {
        // The flag becomes part of the logged name, so a test that expects plain "generateReports"
        // also checks that autoOnly was false.
        calls.append(autoOnly ? "generateReports(auto)" : "generateReports");
    }
    void cmdTreeSelectionChanged() override { calls.append("cmdTreeSelectionChanged"); }
    void refreshVarTable() override { calls.append("refreshVarTable"); }

    TestLog log;
    ActionTreeNode::List handlers;
    VariableTable variables;
    std::shared_ptr<MyTreeViewNode> selected;
    QStringList calls;
    QStringList statistics;
    ResultLines handedOver;
    SearchResults* systemCmdHits = nullptr;
};
