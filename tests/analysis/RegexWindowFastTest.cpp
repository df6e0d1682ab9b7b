/*
 * Drives an analysis window through its public methods and widgets, then checks its trees, panes,
 * dialogs, runs and saved files. Many tests build searches with addAndApply, which selects a
 * parent, adds a node, fills the panes and applies them. Answers to dialogs are queued in the
 * modal service before the action that asks, and the recorded requests are compared afterwards.
 * Tests that steer a run do so from the callback raised while the progress window is up, waiting
 * there for the worker. Hooks, palette and preferences are process-wide, so scope guards put them
 * back for later tests.
 */
#include "analysis/RegexWindowFast.h"
#include "AnalysisFixtures.h"
#include "AnalysisWindowFixture.h"
#include "analysis/AnalysisOutputsHost.h"
#include "analysis/RAWEastContainerFast.h"
#include "analysis/RAWMainMenuBar.h"
#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RAWWestContainer.h"
#include "analysis/RAWWestTopContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "app/FormatDesc.h"
#include "app/MainWindowPreferencesState.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "app/widgets/Xojo_Splitter.h"
#include "logfile/DynamicBuffer.h"
#include "logview/MainMenuBar.h"
#include "logview/mainWindow.h"
#include "outputs/widgets/ReportEditorWindow.h"
#include "model/GrpTreeViewNode.h"
#include "platform/widgets/DesktopBevelButton.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/TestModalService.h"
#include "results/widgets/DynamicResultsViewer.h"
#include "results/widgets/ResultsSummarySearchContainer.h"
#include "results/widgets/ResultsView.h"
#include "run/ProgressMsgDesc.h"
#include "run/widgets/ResultsProgress.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"
#include "vars/widgets/DataTableWindow.h"

#include <QLabel>
#include <QTableWidget>

#include "actions/MacroActionTreeNode.h"
#include "actions/ValueActionTreeNode.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace fixtures;

namespace {

// One search record of a saved analysis, with an empty mapping tree unless one is given.
QByteArray searchRecord(const QByteArray& summary, const QByteArray& pattern, const QByteArray& children = {},
                        const QByteArray& mapping = {}, const QByteArray& extra = {})
{
    // The arguments are spliced in as they are, so markup characters must arrive escaped: a
    // pattern with a named group is passed as (?&lt;s&gt;...). What is given as extra lands beside
    // the summary, as a further element of the same search; an <enabled> there is how tests make
    // an element the loader does not know. The literal searchType 0 is also the text some tests
    // replace to get another type.
    return "<RegexTreeNode><actionDetails><name>Mappings</name><subNodes>" + mapping +
           "</subNodes><type>MappingActionTreeNode</type><value/></actionDetails><replaceDetails/>"
           "<searchDetails>" +
           pattern + "</searchDetails><searchType>0</searchType><subExpressions>" + children +
           "</subExpressions><summary>" + summary + "</summary>" + extra + "</RegexTreeNode>";
}

// A saved analysis with those search records under the two fixed nodes.
QByteArray analysisFile(const QByteArray& rootFile, const QByteArray& reports = {},
                        const QByteArray& extra = {}, const QByteArray& variables = {})
{
    // The two fixed nodes are written in this order because the tests reach them by position,
    // "Root File" as the first root and "Reports" as the second. The rootFile and reports
    // arguments take any number of search records joined together. The extra argument goes to the
    // top level beside macroState and regexState, not inside a search.
    return "<RegexWindowState><macroState><macros/></macroState><regexState><subExpressions>"
           "<RegexTreeNode><subExpressions>" +
           rootFile +
           "</subExpressions><summary>Root File</summary></RegexTreeNode>"
           "<RegexTreeNode><subExpressions>" +
           reports +
           "</subExpressions><summary>Reports</summary></RegexTreeNode>"
           "</subExpressions></regexState>" +
           extra + "<varTableState><varList>" + variables + "</varList></varTableState></RegexWindowState>";
}

QByteArray fileBytes(const QString& path)
{
    // A file that cannot be opened reads as no bytes, the same as an empty one. A check that some
    // text is missing from a file therefore says something only where the file is known to exist.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A saved analysis as a save writes it again after loading, before any Apply: each mapping tree's
// root and capture groups come back as plain nodes, written without a type.
QByteArray untyped(QByteArray text)
{
    // The array is taken by value, so the caller's text stays as it was and can be compared again
    // after an Apply. Just the two type names of roots and capture groups are emptied; an action
    // such as <type>h2d</type> keeps its own.
    return text.replace("<type>MappingActionTreeNode</type>", "<type></type>")
        .replace("<type>GrpTreeViewNode</type>", "<type></type>");
}

// Adds to the shared window fixture a record of the error dialogs and the helpers that type into
// the panes. The helpers work on whatever node is selected and on whatever window the fixture
// holds at that moment, so a test may replace the window and go on using them.
class RegexWindowFastTest : public AnalysisWindowFixture
{
protected:
    // Keeps the text of an error dialog while it is up, so that a test can check it after the
    // dialog has gone. A test that sets its own modal->onShowModal and still wants to count error
    // dialogs calls this from its callback, as the two tests that cancel during a mapping do.
    void onShown(QWidget* shown) override
    {
        if (auto* dialog = qobject_cast<ErrorMsgDialog*>(shown))
            errorDialogs.append(dialog->DetailsTextArea()->toPlainText());
    }

    // Loads a file holding text, as the user's File > Load Search would.
    void loadFileHolding(const QString& path, const QByteArray& text)
    {
        // The file is closed before the load so that its bytes are on disk when the window reads
        // it. The messages are cleared last, which lets a caller count the boxes of this load
        // alone; errorDialogs is not cleared here and has to be emptied by the test. A failed
        // ASSERT leaves this helper but not the test that called it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        modal->messages.clear();
        window->loadXmlSearchFile(path);
    }

    // Depends on the order of the roots: "Root File" is at 0 and "Reports" at 1, also after a
    // load.
    TreeViewNode* reports() const { return tree()->RootNode(1); }
    // The index of the chosen button is the search type that is stored: edit with type 2, once
    // applied, gives getSearchType() == 2.
    RadioGroup* types() const { return lower()->RAWSearchReplaceInputContainer1()->serachTypeRadioButtons(); }

    // Types a search into the editing panes: its fields and a mapping tree $1 / prfx(prefix).
    void edit(const QString& summary, const QString& pattern, const QString& replacement = {}, int type = 0,
              const QString& prefix = QStringLiteral(">"))
    {
        // Selecting a node loads its search into these panes, so the node must be selected before
        // this is called or the typed text is overwritten. The search itself changes only when
        // applySearchToHierarchyTreeView runs. The mapping is replaced on each call, with the
        // prefix ">" when none is given.
        window->setRegexSearchSummaryText(summary);
        window->setRegexSearchDetailsText(pattern);
        window->setRegexReplaceDetailsText(replacement);
        types()->setSelectedIndex(type);
        setMapping(prefix);
    }
    void setMapping(const QString& prefix)
    {
        // The same prefix goes into the text shown and into the record behind it: setMapping("10")
        // shows prfx(10) under $1 and gives a record whose amount reads "10". Tests check the text
        // through Node()->Text() and the record through shownRecord().
        setMappingAction(QStringLiteral("$1"), QStringLiteral("prfx(") + prefix + QStringLiteral(")"),
                         record(prefix));
    }
    // The mapping tree in the editing panes: one action under one group.
    void setMappingAction(const QString& groupText, const QString& actionText,
                          const std::shared_ptr<OperationDescriptor>& descriptor)
    {
        // The view is emptied first because readers such as shownRecord take root 0, which must be
        // the tree built here and not the one before it. The new tree is put together completely
        // and attached in the last step.
        DesktopTreeView* view = window->getRegexSearchActionText();
        view->RemoveAllNodes();
        auto* root = new TreeViewNode(AnalysisTreeConverter::kMappingsText);
        auto* group = new TreeViewNode(groupText);
        auto* action = new TreeViewNode(actionText);
        // The record with the action's arguments travels as item data beside the text. It is a
        // shared pointer, so the view and the caller hold the same object. Actions that take no
        // arguments, such as h2d and upp, are built elsewhere in these tests without one.
        action->setItemData(QVariant::fromValue(descriptor));
        group->AppendNode(action);
        root->AppendNode(group);
        view->AppendNode(root);
    }
    std::shared_ptr<OperationDescriptor> shownRecord() const
    {
        // Follows root, first group, first action, so it needs a mapping tree with at least one
        // action, as setMapping leaves it. What comes back is the view's own record and not a
        // copy: writing to its amount edits the mapping shown, which the undo test relies on.
        TreeViewNode* action = window->getRegexSearchActionText()->RootNode(0)->Node(0)->Node(0);
        return action->ItemData().value<std::shared_ptr<OperationDescriptor>>();
    }
    TreeViewNode* addAndApply(TreeViewNode* under, const QString& summary, const QString& pattern,
                              int type = 0)
    {
        // The order matters: the new node goes under the selected one and becomes the selection
        // itself, so the edit that follows lands in its panes and the selection read at the end is
        // the new node. The mapping's prefix is the summary and a ">", which is why a hit of the
        // search "errors" reads "ERROR errors>45 net" once mapped.
        tree()->SelectNode(under);
        window->addToHierarchyTreeView();
        edit(summary, pattern, QString(), type, summary + QStringLiteral(">"));
        window->applySearchToHierarchyTreeView();
        return tree()->SelectedNode();
    }
    // A log with a line of a million letters, and an analysis whose first search has a child that
    // takes minutes over it (every start of (?=[a-z]+Z) reads to the end of the letters), then a
    // second top-level search with a child of its own.
    struct RunawayAnalysis
    {
        // The node runaway sits under longLine and so works on that search's single hit. The pair
        // info and ids form a second branch, which shows whether a run went on after the first one
        // was stopped.
        TreeViewNode *longLine, *runaway, *info, *ids;
    };
    RunawayAnalysis addRunawayAnalysis(const QTemporaryDir& folder)
    {
        // The pattern took=(\d) finds the first line at once and passes it on whole. In the child,
        // each of the million starts then reads the rest of the letters looking for a Z that is
        // not there, on average half a million of them, which makes about 5 x 10^11 reads. That
        // leaves ample time to press Cancel or close the window in the middle of it.
        window->setDynamicBuffer(logBuffer(folder, "took=1ms " + QByteArray(1000000, 'a') +
                                                       "\nINFO start id=17\nINFO done id=42\n"));
        RunawayAnalysis a;
        a.longLine = addAndApply(rootFile(), QStringLiteral("long"), QStringLiteral("took=(\\d)"));
        a.runaway = addAndApply(a.longLine, QStringLiteral("runaway"), QStringLiteral("(?=[a-z]+Z)"));
        a.info = addAndApply(rootFile(), QStringLiteral("info"), QStringLiteral("INFO (\\w+)"));
        a.ids = addAndApply(a.info, QStringLiteral("ids"), QStringLiteral("id=(\\d+)"));
        return a;
    }
    QStringList shownTree() const
    {
        // Writes the tree as one string per node, its depth as leading dots: a search under "Root
        // File" reads ".errors" and its child "..codes". One list comparison thus covers names,
        // order and nesting together.
        QStringList out;
        for (TreeViewNode* node : tree()->allNodes())
            out.append(QString(node->Depth(), u'.') + node->Text());
        return out;
    }
    // The summary field stands for all the editors, which are shown and hidden together.
    // isVisibleTo() asks whether the field would show if the window did, so the answer does not
    // depend on the window being on the screen.
    bool editorsVisible() const { return lower()->RegexSearchSummaryTextField()->isVisibleTo(window.get()); }

    // The texts of the error dialogs in the order they appeared, gathered over the whole test. A
    // test that counts them after a later step clears the list first.
    QStringList errorDialogs;
};

} // namespace

// Pins down the state of a window nobody has touched: its nodes, its command handlers, its own
// tables and the geometry of its panes.
TEST_F(RegexWindowFastTest, OpensWithTheFixedNodesAndTheEditorsHidden)
{
    EXPECT_EQ(window->windowTitle(), RegexWindowFast::kTitle);
    EXPECT_EQ(window->centralWidget()->size(), RegexWindowFast::kDesignSize);
    EXPECT_EQ(shownTree(), (QStringList{"Root File", "Reports"}));
    EXPECT_EQ(tree()->SelectedNode(), nullptr);
    EXPECT_FALSE(editorsVisible());
    EXPECT_EQ(tree()->mainParent, window.get());
    // A fixed node has a model node behind it but neither a search nor a parent there. Later tests
    // rest on this: an Apply on one leaves its search null, and "Reports" has no parent that could
    // be selected after a delete.
    for (TreeViewNode* fixed : {rootFile(), reports()}) {
        const auto node = tree()->nodeOf(fixed);
        ASSERT_TRUE(node);
        EXPECT_FALSE(node->getSearchDescriptor());
        EXPECT_FALSE(node->getParent());
    }
    QStringList kinds;
    // The order of the handlers is compared as well as their kinds. "macro" has to stay last,
    // since the lines below fetch that handler with last().
    for (const auto& handler : window->commandHandlers)
        kinds.append(handler->getType());
    EXPECT_EQ(kinds, (QStringList{"d2b",  "d2h",   "h2d",    "h2b",   "b2h",    "b2d",   "lsft",   "rsft",
                                  "and",  "or",    "matheq", "prfx",  "pofx",   "repl",  "ins",    "sub",
                                  "if",   "var",   "rst",    "upp",   "low",    "table", "report", "ignore",
                                  "sysc", "linew", "linep",  "anchw", "script", "macro"}));
    const auto macro = std::dynamic_pointer_cast<MacroActionTreeNode>(window->commandHandlers.last());
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->macroTable, window->macroTable);
    // Tables belong to one window. If two windows shared them, a variable or macro set in one
    // analysis would turn up in the other and would count as unsaved work there.
    RegexWindowFast second;
    EXPECT_NE(second.macroTable, window->macroTable);
    EXPECT_NE(second.varTable, window->varTable);
    // Compared by address: the mapping pane has to work on the window's own variable table and not
    // on a copy that would miss later changes.
    EXPECT_EQ(lower()->RAWSearchMappingContainer1()->varTable, window->varTable.get());
    EXPECT_EQ(window->maxActionTreeHistory, 10);
    EXPECT_FALSE(top()->regexHierVScrollbar()->isVisibleTo(window.get()));

    // The panes of a 960 x 640 window.
    EXPECT_EQ(window->WestContainerInst()->geometry(), QRect(0, 0, 386, 640));
    EXPECT_EQ(window->EastContainerInst()->geometry(), QRect(398, 0, 560, 640));
    // The column on the left adds up to the window's height: 200 rows for the upper pane, a gap of
    // 4, then 436 rows from row 204 on make 640. To its right a gap of 12 lies between column 386
    // and the results pane at 398.
    EXPECT_EQ(top()->geometry(), QRect(0, 0, 386, 200));
    EXPECT_EQ(lower()->geometry(), QRect(0, 204, 386, 436));

    // The results pane's parts, in the pane, its design grown by the window's 100 extra rows.
    RAWEastContainerFast* east = window->EastContainerInst();
    ResultsView* view = east->resultsView();
    // The parts sit inside nested containers, and geometry() would give a place relative to the
    // nearest of these. Mapping the top left corner to the pane puts the rectangles below into one
    // system of coordinates.
    const auto inPane = [east](QWidget* part) {
        return QRect(part->mapTo(east, QPoint(0, 0)), part->size());
    };
    EXPECT_EQ(inPane(view->findBar()), QRect(0, 40, 540, 40));
    EXPECT_EQ(inPane(view->splitter()), QRect(0, 83, 540, 7));
    EXPECT_EQ(inPane(view->viewer()), QRect(0, 92, 540, 428 + 100));
    // The parts meet without gaps or overlap. The viewer runs from row 92 for 528 rows to 620,
    // where the horizontal bar starts; the vertical bar runs from 32 for 588 rows and ends on the
    // same row. Side by side, the viewer's 540 columns are followed by the bar's 20.
    EXPECT_EQ(inPane(view->vertScrollBar()), QRect(540, 32, 20, 488 + 100));
    EXPECT_EQ(inPane(view->horzScrollBar()), QRect(0, 520 + 100, 540, 20));
}

// Follows a search through its life: added empty, applied, given a child, selected again, and
// deleted together with that child.
TEST_F(RegexWindowFastTest, AddApplySelectAndDeleteSearches)
{
    tree()->SelectNode(rootFile());
    EXPECT_FALSE(editorsVisible());
    window->addToHierarchyTreeView();
    // Adding selects the new node, so the panes now edit it. Until an Apply gives it a search and
    // a name it shows the placeholder text.
    TreeViewNode* added = tree()->SelectedNode();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Text(), AnalysisTreeConverter::kEmptyText);
    EXPECT_EQ(added->ParentNode(), rootFile());
    // The tree of widgets and the tree of analysis nodes are kept in step. nodeOf() leads from a
    // shown node to its analysis node, and the parents have to agree on both sides.
    EXPECT_EQ(tree()->nodeOf(added)->getParent(), tree()->nodeOf(rootFile()));
    EXPECT_TRUE(editorsVisible());
    EXPECT_TRUE(types()->isEnabled());

    edit(QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"), QStringLiteral("E$1"), 2);
    window->applySearchToHierarchyTreeView();
    EXPECT_EQ(added->Text(), QStringLiteral("errors"));
    const auto search = tree()->nodeOf(added)->getSearchDescriptor();
    ASSERT_TRUE(search);
    EXPECT_EQ(search->getSummary(), QStringLiteral("errors"));
    EXPECT_EQ(search->getSearchDetails(), QStringLiteral("ERROR (\\d+)"));
    EXPECT_EQ(search->getReplaceDetails(), QStringLiteral("E$1"));
    EXPECT_EQ(search->getSearchType(), 2);
    // A pattern that compiled leaves its compiled form here. For one that did not, the search is
    // stored all the same and this is null.
    EXPECT_TRUE(search->getRgxCode());
    ASSERT_EQ(search->getActionDetails()->getSubNodes().size(), 1);
    // The stored mapping has the levels of the one shown: the root, then the capture group, then
    // the action. The path to the first action is therefore subnode 0 of subnode 0.
    EXPECT_EQ(search->getActionDetails()->getSubNode(0)->getSubNode(0)->getName(), QStringLiteral("prfx(>)"));

    // A child of a search searches its parent's hits and takes its pattern as its name.
    window->addToHierarchyTreeView();
    TreeViewNode* child = tree()->SelectedNode();
    EXPECT_FALSE(types()->isEnabled());
    edit(QString(), QStringLiteral("(\\d)"));
    window->applySearchToHierarchyTreeView();
    EXPECT_EQ(shownTree(), (QStringList{"Root File", ".errors", "..(\\d)", "Reports"}));

    // Selecting loads a search into the panes; "Root File" clears and hides them.
    tree()->SelectNode(added);
    EXPECT_EQ(window->getRegexSearchSummaryText(), QStringLiteral("errors"));
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("ERROR (\\d+)"));
    EXPECT_EQ(window->getRegexReplaceDetailsText(), QStringLiteral("E$1"));
    EXPECT_EQ(window->getRegexSearchType(), 2);
    EXPECT_EQ(window->getRegexSearchActionText()->RootNode(0)->Node(0)->Node(0)->Text(),
              QStringLiteral("prfx(>)"));
    tree()->SelectNode(rootFile());
    EXPECT_FALSE(editorsVisible());
    EXPECT_EQ(window->getRegexSearchDetailsText(), QString());
    EXPECT_EQ(window->getRegexSearchActionText()->RootNode(0)->Text(), QStringLiteral("Mappings"));
    // The cleared pane still has its "Mappings" root, with nothing below it, so groups can be
    // added to it at once.
    EXPECT_EQ(window->getRegexSearchActionText()->RootNode(0)->NodeCount(), 0);
    tree()->SelectNode(reports());
    // "Reports" differs from "Root File" here: its editors stay up and just the choice of search
    // type is disabled.
    EXPECT_TRUE(editorsVisible());
    EXPECT_FALSE(types()->isEnabled());

    // Deleting a search takes its sub-searches with it and selects its parent.
    tree()->SelectNode(added);
    window->delFromHierarchyTreeView();
    EXPECT_EQ(tree()->SelectedNode(), rootFile());
    EXPECT_EQ(shownTree(), (QStringList{"Root File", "Reports"}));
    // The delete has to reach the analysis nodes too. If the child remained there, the next save
    // or run would still contain a search that the tree no longer shows.
    EXPECT_EQ(tree()->nodeOf(rootFile())->childCount(), 0);
    // itemOf() is the way back from an analysis node to its shown node. After the delete the fixed
    // node must still lead to the same item.
    EXPECT_EQ(tree()->itemOf(tree()->nodeOf(rootFile()).get()), rootFile());
    // child left the tree together with its parent, so nothing below may use it; the macro just
    // marks the variable as used.
    Q_UNUSED(child);

    // A mapping tree whose root has no name (a search saved without one) shows as "Mappings".
    for (const QString& name : {QString(), ActionTreeNode::kUnsetName}) {
        window->setRegexSearchActionText(std::make_shared<ActionTreeNode>(name));
        ASSERT_EQ(window->getRegexSearchActionText()->RootNodeCount(), 1);
        EXPECT_EQ(window->getRegexSearchActionText()->RootNode(0)->Text(), QStringLiteral("Mappings"));
    }
}

// A mapping tree that fails to show (a plain node named as a colour item has no colour to give
// it) is reported; the search keeps it through an Apply of its other fields.
TEST_F(RegexWindowFastTest, AMappingTreeThatFailsToShowIsKeptByApply)
{
    // Starts from an ordinary search whose mapping shows well, so that the group $1 with its
    // prefix is there to be kept beside the node that cannot be shown.
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    TreeViewNode* added = tree()->SelectedNode();
    edit(QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    window->applySearchToHierarchyTreeView();
    const ActionTreeNode::Ptr actions = tree()->nodeOf(added)->getSearchDescriptor()->getActionDetails();
    // The node goes straight into the stored mapping and not through the pane, which is what makes
    // it possible to have one that the pane cannot show.
    actions->addSubNode(std::make_shared<GrpTreeViewNode>(QStringLiteral("F-Color")));

    QStringList reports;
    // The reporter is process-wide and writes into a list on this stack frame. The earlier one is
    // put back before the first ASSERT, so a failed check cannot leave a reporter behind that
    // refers to a list already gone.
    const EventGuard::Reporter old =
        EventGuard::setReporter([&](const QString& where, const QString& message) { reports << where + message; });
    // Another node is selected first, so that choosing the search again is a real change of
    // selection and loads its panes anew.
    tree()->SelectNode(rootFile());
    tree()->SelectNode(added);
    EventGuard::setReporter(old);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("named as a colour"))) << reports[0].toStdString();
    // Failing to show leaves the pane empty and not half filled. Such an empty pane must not be
    // read by the next Apply as a mapping the user has deleted.
    EXPECT_EQ(window->getRegexSearchActionText()->RootNodeCount(), 0);

    window->setRegexSearchSummaryText(QStringLiteral("renamed"));
    window->applySearchToHierarchyTreeView();
    const auto search = tree()->nodeOf(added)->getSearchDescriptor();
    EXPECT_EQ(search->getSummary(), QStringLiteral("renamed"));
    // Both stored nodes are still there, the group $1 at 0 and the one that could not be shown at
    // 1, although the pane had neither of them when the summary was applied.
    ASSERT_EQ(search->getActionDetails()->getSubNodes().size(), 2);
    EXPECT_EQ(search->getActionDetails()->getSubNode(0)->getSubNode(0)->getName(), QStringLiteral("prfx(>)"));
    EXPECT_EQ(search->getActionDetails()->getSubNode(1)->getName(), QStringLiteral("F-Color"));
}

// Goes through what is refused in order to keep the two fixed nodes in place and their names
// unique: applying to them, naming a search like them, and deleting them.
TEST_F(RegexWindowFastTest, TheFixedNodesKeepTheirPlace)
{
    TreeViewNode* search = addAndApply(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    // One refused Apply per row, with the beginning of the dialog it must raise. Names are
    // compared without regard to letter case, so "root FILE" is refused, and since a search
    // without a summary is named by its pattern, the pattern "REPORTS" is refused too. The bell is
    // U+0007, a character XML 1.0 cannot hold; such a search is turned down at Apply and does not
    // wait to fail a save.
    struct Case
    {
        const char* name;
        TreeViewNode* selected;
        QString summary;
        QString pattern;
        QString dialogPart;
    } cases[] = {
        {"apply on Root File", rootFile(), QStringLiteral("x"), QStringLiteral("x"),
         RegexWindowFast::kApplyToRootSummary},
        {"apply on Reports", reports(), QStringLiteral("x"), QStringLiteral("x"),
         RegexWindowFast::kApplyToRootSummary},
        {"a summary naming Root File", search, QStringLiteral("root FILE"), QStringLiteral("x"),
         RegexWindowFast::kFixedNameSummary},
        {"a pattern naming Reports", search, QString(), QStringLiteral("REPORTS"),
         RegexWindowFast::kFixedNameSummary},
        {"a bell in the pattern", search, QStringLiteral("ok"), QStringLiteral("a\x07"),
         RegexWindowFast::kUnsavableSummary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errorDialogs.clear();
        // The selection comes first because it loads the panes, and the edit then overwrites what
        // was loaded.
        tree()->SelectNode(c.selected);
        edit(c.summary, c.pattern);
        const auto before = tree()->nodeOf(c.selected)->getSearchDescriptor();
        window->applySearchToHierarchyTreeView();
        ASSERT_EQ(errorDialogs.size(), 1);
        EXPECT_TRUE(errorDialogs[0].startsWith(c.dialogPart));
        // The search is compared by pointer. A refused Apply must leave the very same object in
        // place, or still none in the case of a fixed node.
        EXPECT_EQ(tree()->nodeOf(c.selected)->getSearchDescriptor(), before);
        EXPECT_EQ(shownTree(), (QStringList{"Root File", ".s", "Reports"}));
    }

    // Deleting "Root File" does nothing, without a word; "Reports", which has no parent to select,
    // says it stays.
    const struct
    {
        TreeViewNode* fixed;
        QStringList messages;
    } fixedCases[] = {
        {rootFile(), {}},
        {reports(), {RegexWindowFast::kReportsNotRemovable}},
    };
    for (const auto& c : fixedCases) {
        tree()->SelectNode(c.fixed);
        modal->messages.clear();
        window->delFromHierarchyTreeView();
        QStringList shown;
        // Just the message texts are compared, so the empty list expected for "Root File" means
        // that no box came up at all.
        for (const MessageDialogRequest& message : modal->messages)
            shown.append(message.message);
        EXPECT_EQ(shown, c.messages) << qPrintable(c.fixed->Text());
        EXPECT_EQ(shownTree(), (QStringList{"Root File", ".s", "Reports"}));
        EXPECT_EQ(tree()->SelectedNode(), c.fixed);
        QMenu menu;
        tree()->buildContextualMenu(menu, {});
        QStringList items;
        for (QAction* item : menu.actions())
            items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        // Run and Add are offered on a fixed node and Delete is not. The separator that would
        // stand before it remains as the last item.
        EXPECT_EQ(items, (QStringList{"Run", "-", "Add", "-"}));
    }

    tree()->SelectNode(search);
    QMenu menu;
    tree()->buildContextualMenu(menu, {});
    // A search has the same four items and Delete as a fifth.
    EXPECT_EQ(menu.actions().size(), 5);
    EXPECT_EQ(menu.actions().last()->text(), QStringLiteral("Delete"));
    // With nothing selected there is nothing to run, add to or delete, and the menu stays empty.
    tree()->SelectNode(nullptr);
    QMenu none;
    tree()->buildContextualMenu(none, {});
    EXPECT_TRUE(none.isEmpty());
}

// The fixed nodes are known by their text alone, in any letter case: a loaded search named
// "Root File" or "Reports" is taken for that node wherever it stands, and so is its children's
// parent.
TEST_F(RegexWindowFastTest, ALoadedSearchNamedLikeAFixedNodeIsTakenForIt)
{
    QTemporaryDir folder;
    // Two of the three lines hold "ERROR" and a number; the run at the end of the test counts on
    // that 2.
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n"));
    loadFileHolding(
        folder.filePath(QStringLiteral("named.xml")),
        analysisFile(searchRecord("root file", "a", searchRecord("under root file", "ERROR (\\d+)")) +
                         searchRecord("REPORTS", "b", searchRecord("under reports", "c")) +
                         searchRecord("plain", "d"),
                     searchRecord("Root File", "e")));
    ASSERT_EQ(shownTree(), (QStringList{"Root File", ".root file", "..under root file", ".REPORTS",
                                        "..under reports", ".plain", "Reports", ".Root File"}));
    // The positions are those of the list just checked: 0 and 6 are the fixed nodes themselves, 1
    // to 5 lie under "Root File", and 7 is the report that bears its name.
    const QList<TreeViewNode*> nodes = tree()->allNodes();
    TreeViewNode* namedRootFile = nodes[1];
    TreeViewNode* underRootFile = nodes[2];
    TreeViewNode* namedReports = nodes[3];
    TreeViewNode* underReports = nodes[4];
    TreeViewNode* plain = nodes[5];
    TreeViewNode* reportNamedRootFile = nodes[7];
    auto menuItems = [this] {
        QMenu menu;
        tree()->buildContextualMenu(menu, {});
        QStringList items;
        for (QAction* item : menu.actions())
            items.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        return items;
    };
    // The two menus differ by Delete alone, which makes them a short test of whether a node is
    // taken for a fixed one.
    const QStringList fixedMenu{"Run", "-", "Add", "-"};
    const QStringList searchMenu{"Run", "-", "Add", "-", "Delete"};

    // Selecting: a "Root File" is cleared and hidden although it holds a search, a "Reports" has
    // its search type disabled, and a search right under either is told by its parent's text.
    struct Selection
    {
        TreeViewNode* node;
        bool editorsShown;
        bool typeEnabled;
        QString pattern;
        QStringList menu;
    };
    const Selection selections[] = {
        {namedRootFile, false, false, QString(), fixedMenu},
        {underRootFile, true, true, QStringLiteral("ERROR (\\d+)"), searchMenu},
        {namedReports, true, false, QStringLiteral("b"), fixedMenu},
        {underReports, true, false, QStringLiteral("c"), searchMenu},
        {plain, true, true, QStringLiteral("d"), searchMenu},
        {reportNamedRootFile, false, false, QString(), fixedMenu},
    };
    for (const Selection& c : selections) {
        SCOPED_TRACE(c.node->Text().toStdString());
        // An ordinary search is selected in between, so each row starts with the editors shown,
        // the search type enabled and the pattern "d" in its field. Anything that a selection
        // fails to change shows up as one of these.
        tree()->SelectNode(plain);
        tree()->SelectNode(c.node);
        EXPECT_EQ(editorsVisible(), c.editorsShown);
        EXPECT_EQ(types()->isEnabled(), c.typeEnabled);
        EXPECT_EQ(window->getRegexSearchDetailsText(), c.pattern);
        // Nothing typed, nothing to apply.
        EXPECT_FALSE(top()->applyPending());
        EXPECT_EQ(menuItems(), c.menu);
    }

    // Deleting a "Root File" does nothing, without a word.
    for (TreeViewNode* named : {namedRootFile, reportNamedRootFile}) {
        tree()->SelectNode(named);
        modal->messages.clear();
        window->delFromHierarchyTreeView();
        EXPECT_TRUE(modal->messages.isEmpty());
        EXPECT_EQ(tree()->SelectedNode(), named);
        // The eight nodes are those of the list above. Nothing went, neither the named search nor
        // its child.
        EXPECT_EQ(tree()->allNodes().size(), 8);
    }

    // Apply is refused on a "Root File"; a "Reports" takes its new search and name.
    tree()->SelectNode(namedRootFile);
    edit(QStringLiteral("x"), QStringLiteral("x"));
    errorDialogs.clear();
    window->applySearchToHierarchyTreeView();
    ASSERT_EQ(errorDialogs.size(), 1);
    EXPECT_TRUE(errorDialogs[0].startsWith(RegexWindowFast::kApplyToRootSummary));
    // The search that the file gave to this node is still the old one, with its pattern "a"; a
    // refused Apply changes nothing.
    EXPECT_EQ(tree()->nodeOf(namedRootFile)->getSearchDescriptor()->getSearchDetails(), QStringLiteral("a"));

    // The search under "REPORTS" is a report: Apply keeps the lines it holds.
    auto& held = tree()->nodeOf(underReports)->getSearchDescriptor()->getResults();
    // A hit is itself a SearchDescriptor whose lineDesc holds the line. The one made by hand here
    // stands for a line that a run has put into a report.
    auto line = std::make_shared<SearchDescriptor>();
    line->lineDesc = std::make_shared<LineDescriptor>();
    line->lineDesc->lineText = QStringLiteral("ERROR 45 net");
    held.append(line);
    tree()->SelectNode(underReports);
    edit(QStringLiteral("under reports"), QStringLiteral("net"));
    window->applySearchToHierarchyTreeView();
    EXPECT_EQ(tree()->nodeOf(underReports)->getSearchDescriptor()->getSearchDetails(), QStringLiteral("net"));
    EXPECT_EQ(tree()->nodeOf(underReports)->getSearchDescriptor()->getResults().size(), 1);

    tree()->SelectNode(namedReports);
    edit(QStringLiteral("renamed"), QStringLiteral("b"));
    errorDialogs.clear();
    window->applySearchToHierarchyTreeView();
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    // With its new name the node is an ordinary search. The lines below select it afresh and find
    // its search type enabled and Delete in its menu, because it is the text that decides and
    // nothing is remembered.
    EXPECT_EQ(namedReports->Text(), QStringLiteral("renamed"));
    tree()->SelectNode(plain);
    tree()->SelectNode(namedReports);
    EXPECT_TRUE(types()->isEnabled());
    EXPECT_EQ(menuItems(), searchMenu);

    // Run: the search under "root file" searches the whole file, not its parent's hits.
    tree()->SelectNode(underRootFile);
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    // Both ERROR lines are found. The parent with the pattern "a" was never run and has no hits,
    // so a search through its parent's hits would have come back with 0.
    EXPECT_EQ(tree()->nodeOf(underRootFile)->getSearchDescriptor()->getResults().size(), 2);
}

// Chooses the items through the menu itself, the way a user would, and not by calling the window's
// methods.
TEST_F(RegexWindowFastTest, TheContextualMenuAddsAndDeletes)
{
    tree()->SelectNode(reports());
    QMenu menu;
    tree()->buildContextualMenu(menu, {});
    // The item at 2 is Add, after Run and a separator.
    tree()->chooseContextualMenuItem(menu.actions().at(2));
    EXPECT_EQ(shownTree(), (QStringList{"Root File", "Reports", ".<<Empty>>"}));
    // A new search is meant to be typed into at once. Keyboard focus can be checked only in an
    // active window, which a test run without a desktop may not have; the second half of the
    // condition lets such a run pass.
    EXPECT_TRUE(lower()->RAWSearchReplaceInputContainer1()->regexSearchDetailsTextArea()->hasFocus() ||
                !window->isActiveWindow());
    QMenu second;
    tree()->buildContextualMenu(second, {});
    // The added search is the selected node now, so the last item of its menu is Delete.
    tree()->chooseContextualMenuItem(second.actions().last());
    EXPECT_EQ(shownTree(), (QStringList{"Root File", "Reports"}));
}

// A context menu opened by a right click must not cost the user what has been typed: selecting
// another node would load its search over the panes.
TEST_F(RegexWindowFastTest, ARightClickSelectsNothingAndTheMenuIsTheSelectedNodes)
{
    TreeViewNode* first = addAndApply(rootFile(), QStringLiteral("first"), QStringLiteral("a+"));
    TreeViewNode* second = addAndApply(rootFile(), QStringLiteral("second"), QStringLiteral("b+"));
    // The rows need a layout before the positions used for the clicks mean anything, so pending
    // events are handled first.
    QApplication::processEvents();
    const QStringList withDelete{"Run", "-", "Add", "-", "Delete"};
    const QStringList withoutDelete{"Run", "-", "Add", "-"};
    struct Case
    {
        TreeViewNode* selected;
        TreeViewNode* under;
        QStringList menu;
    };
    // In each case the node under the pointer differs from the selected one. A menu built for the
    // wrong node would show in the rows that pair a fixed node with a search, since Delete would
    // then come or go.
    const Case cases[] = {
        {first, second, withDelete},
        {first, rootFile(), withDelete},
        {rootFile(), second, withoutDelete},
        {reports(), first, withoutDelete},
    };
    for (const Case& c : cases) {
        tree()->SelectNode(c.selected);
        // The text is a marker that was never applied. If the click reselected anything, the panes
        // would be loaded again and the marker would be gone.
        window->setRegexSearchDetailsText(QStringLiteral("typed, not applied"));
        int selectionChanges = 0;
        // Connected after the selection of this case and cut before the next one, so the
        // selections the test makes itself are not counted.
        const QMetaObject::Connection counting =
            QObject::connect(tree(), &DesktopTreeView::SelectionChanged, [&] { ++selectionChanges; });
        const QPoint at = tree()->visualItemRect(c.under).center();
        QTest::mousePress(tree()->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(tree()->viewport(), Qt::RightButton, {}, at);
        QObject::disconnect(counting);
        const QString shown = c.selected->Text() + QStringLiteral(" under ") + c.under->Text();
        EXPECT_EQ(tree()->SelectedNode(), c.selected) << shown.toStdString();
        EXPECT_EQ(selectionChanges, 0) << shown.toStdString();
        EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("typed, not applied"))
            << shown.toStdString();
        QMenu menu;
        // The menu is asked for at the position of the click, over the other row, and still has to
        // be that of the selected node.
        tree()->buildContextualMenu(menu, at);
        QStringList captions;
        for (QAction* item : menu.actions())
            captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        EXPECT_EQ(captions, c.menu) << shown.toStdString();
    }
    // The left button still selects.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(second).center());
    EXPECT_EQ(tree()->SelectedNode(), second);
}

// The styling is checked on the controls themselves, so a change of style sheet or platform theme
// that reaches them shows up here.
TEST_F(RegexWindowFastTest, TheCommandTreeHasNoBorderAndItAndItsTwoButtonsUseConsolasWithRowsOf18Pixels)
{
    RAWWestTopContainer* pane = top();
    EXPECT_EQ(tree()->frameShape(), QFrame::NoFrame);
    // The element type has to be spelled out because the tree and the buttons are pointers to
    // different classes, from which no common type would be deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{pane->RegexCmdTree(), pane->ApplyButton(),
                                                            pane->regexSearchTreeMaxButton()}) {
        EXPECT_EQ(control->font().family(), QStringLiteral("Consolas"))
            << control->objectName().toStdString();
        // Where it is not installed, a monospaced font stands in.
        EXPECT_EQ(control->font().styleHint(), QFont::Monospace) << control->objectName().toStdString();
    }
    // The button beside them is the counterexample: the font is set on the three controls and does
    // not come from their pane.
    EXPECT_NE(pane->regexDesignerButton()->font().family(), QStringLiteral("Consolas"));

    TreeViewNode* search = addAndApply(rootFile(), QStringLiteral("search"), QStringLiteral("a+"));
    addAndApply(search, QStringLiteral("below"), QStringLiteral("b+"));
    QApplication::processEvents();
    const QList<TreeViewNode*> rows = tree()->allNodes();
    // Two fixed nodes and two searches at different depths, so the height is checked on roots and
    // on indented rows alike.
    ASSERT_EQ(rows.size(), 4);
    for (TreeViewNode* row : rows)
        EXPECT_EQ(tree()->visualItemRect(row).height(), 18) << row->Text().toStdString();
}

TEST_F(RegexWindowFastTest, TheCommandTreeFollowsTheAppearanceAndTheButtonCaptionsStayBlack)
{
    const QPalette light = QApplication::palette();
    // The palette belongs to the application, so it is put back even when a check fails. Sending
    // the posted events lets the widgets take the change in before the next test. light is
    // declared before the guard and so still exists when the guard runs.
    auto restore = qScopeGuard([&light] {
        QApplication::setPalette(light);
        QCoreApplication::sendPostedEvents();
    });
    // Backgrounds are set to 0x20 and texts to 0xE0. These differ from the colours expected of the
    // tree below, so a tree that merely took over the application's palette would be noticed.
    QPalette dark;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(0x20, 0x20, 0x20));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xE0, 0xE0, 0xE0));
    RAWWestTopContainer* pane = top();
    // Compares the tree with the given pair of colours, and the captions of three buttons and a
    // label with black, whatever the appearance is.
    auto expectColours = [&](QColor background, QColor text, const char* appearance) {
        EXPECT_EQ(tree()->palette().color(QPalette::Base), background) << appearance;
        EXPECT_EQ(tree()->palette().color(QPalette::Text), text) << appearance;
        for (QWidget* button : std::initializer_list<QWidget*>{
                 pane->ApplyButton(), pane->regexSearchTreeMaxButton(), pane->regexDesignerButton()})
            EXPECT_EQ(button->palette().color(QPalette::ButtonText), QColor(Qt::black))
                << button->objectName().toStdString() << " " << appearance;
        EXPECT_EQ(pane->Label1()->palette().color(QPalette::WindowText), QColor(Qt::black)) << appearance;
    };
    // In the light appearance the tree has a background of its own but the application's text
    // colour.
    expectColours(QColor(0xDF, 0xDE, 0xF5), light.color(QPalette::Text), "light");
    QApplication::setPalette(dark);
    QCoreApplication::sendPostedEvents();
    // In the dark one both are the tree's own: 0x2D and not the palette's 0x20 for the background,
    // and pure white and not 0xE0 for the text.
    expectColours(QColor(0x2D, 0x2D, 0x2D), QColor(Qt::white), "dark");
    QApplication::setPalette(light);
    QCoreApplication::sendPostedEvents();
    // The way back is checked as well, since a colour set once for dark could otherwise stay on
    // the tree.
    expectColours(QColor(0xDF, 0xDE, 0xF5), light.color(QPalette::Text), "light again");
}

// An Apply accepts such a pattern, unlike one that takes a fixed name. The user keeps the text and
// can go on mending it.
TEST_F(RegexWindowFastTest, APatternThatDoesNotCompileIsStoredAndReported)
{
    addAndApply(rootFile(), QStringLiteral("bad"), QStringLiteral("(unclosed"));
    const auto search = tree()->selectedSearchNode()->getSearchDescriptor();
    ASSERT_TRUE(search);
    // The null compiled form is how the rest of the program can tell a search that cannot be run.
    EXPECT_FALSE(search->getRgxCode());
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages[0].message.contains(QStringLiteral("of pattern: (unclosed")));
}

// Each pattern of a loaded file that does not compile says so in its own box, as Apply's does, in
// the order the searches are built: group by group, each search before its children. The searches
// stay, finding nothing until they are mended.
TEST_F(RegexWindowFastTest, EachLoadedPatternThatDoesNotCompileGetsItsOwnBoxInTreeOrder)
{
    // Twelve patterns, from "(0" to "(11", none of which has a closing parenthesis. That is two
    // more than get a box each.
    QByteArray many;
    for (int i = 0; i < 12; ++i)
        many += searchRecord("bad" + QByteArray::number(i), "(" + QByteArray::number(i));
    // boxedPatterns are those told in a box of their own, in order; listedPatterns are those
    // gathered in a single error dialog after them. In the first case "[b" comes before "c)"
    // although it lies two levels down, since a search's children are built before its next
    // neighbour. In the second the first ten have boxes and "(10" and "(11" share the dialog.
    struct Case
    {
        const char* name;
        QByteArray text;
        QStringList boxedPatterns;
        QStringList listedPatterns;
    } cases[] = {
        {"nested and under Reports",
         analysisFile(searchRecord("one", "(a", searchRecord("fine", "ok", searchRecord("three", "[b"))) +
                          searchRecord("four", "c)"),
                      searchRecord("report", "(r")),
         {"(a", "[b", "c)", "(r"},
         {}},
        {"more than a row of boxes",
         analysisFile(many),
         {"(0", "(1", "(2", "(3", "(4", "(5", "(6", "(7", "(8", "(9"},
         {"(10", "(11"}},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errorDialogs.clear();
        loadFileHolding(folder.filePath(QStringLiteral("bad.xml")), c.text);
        QStringList boxed;
        for (const MessageDialogRequest& box : modal->messages) {
            EXPECT_EQ(box.title, UserErrorMessageDialog::kTitle);
            EXPECT_EQ(box.actionCaption, QStringLiteral("Ok"));
            // Takes the pattern out of the text of the box. The words before it are looked for
            // from the position number on, and the 13 added below is the length of " of pattern:
            // ". The spelling in the literal has to match the message letter by letter.
            const qsizetype at = box.message.indexOf(QStringLiteral(" encoutered at charcacter: "));
            ASSERT_GT(at, 0) << qPrintable(box.message);
            const qsizetype of = box.message.indexOf(QStringLiteral(" of pattern: "), at);
            ASSERT_GT(of, at) << qPrintable(box.message);
            boxed.append(box.message.mid(of + 13));
        }
        EXPECT_EQ(boxed, c.boxedPatterns);
        if (c.listedPatterns.isEmpty()) {
            EXPECT_TRUE(errorDialogs.isEmpty());
        } else {
            ASSERT_EQ(errorDialogs.size(), 1);
            EXPECT_TRUE(errorDialogs[0].startsWith(RegexWindowFast::kMoreCompileErrorsSummary));
            // The newline added to the text looked for marks the end of the pattern, so that a
            // shorter pattern cannot pass for a longer one that begins the same way.
            for (const QString& pattern : c.listedPatterns)
                EXPECT_TRUE(errorDialogs[0].contains(QStringLiteral("of pattern: ") + pattern + u'\n'))
                    << qPrintable(pattern);
        }
        // Looks at the analysis tree and not at the widgets: the first search is there with the
        // text of its pattern and without a compiled form.
        const auto first = AnalysisTreeConverter::childAt(*tree()->analysisTree().rootFile, 0);
        ASSERT_TRUE(first && first->getSearchDescriptor());
        EXPECT_FALSE(first->getSearchDescriptor()->getRgxCode());
        EXPECT_EQ(first->getSearchDescriptor()->getSearchDetails(), c.boxedPatterns[0]);
    }
}

// A newer version's action keyword, even one that looks like a kind this version has, loads with
// one word to the user and a mark in both trees, runs as the nothing it always did, and is saved
// back as it was read; a file without one saves as it always did.
TEST_F(RegexWindowFastTest, AnUnknownActionIsToldMarkedAndSavedBackAsRead)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 ff\nINFO 3 ok\n"));
    TreeViewNode* errors =
        addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+) (\\w+)"));
    DesktopTreeView* mapping = window->getRegexSearchActionText();
    // Adds a second group by hand, since setMapping gives one group only. h2d takes no arguments,
    // so its node carries no record.
    auto* second = new TreeViewNode(QStringLiteral("$2"));
    second->AppendNode(new TreeViewNode(QStringLiteral("h2d")));
    mapping->RootNode(0)->AppendNode(second);
    window->applySearchToHierarchyTreeView();
    const QString knownPath = folder.filePath(QStringLiteral("known.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(knownPath));
    const QByteArray known = fileBytes(knownPath);
    // Makes sure that there is exactly one place to change; otherwise the replacement below could
    // alter nothing, or more than it should.
    ASSERT_EQ(known.count("<type>h2d</type>"), 1);
    QByteArray unknown = known;
    // A single space behind the keyword makes it unknown. A loader that trimmed the text would
    // take it for h2d and would write it back without the space.
    unknown.replace("<type>h2d</type>", "<type>h2d </type>");

    const QString unknownPath = folder.filePath(QStringLiteral("unknown.xml"));
    errorDialogs.clear();
    loadFileHolding(unknownPath, unknown);
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_FALSE(window->hasUnsavedChanges()) << "what was read is what a save writes";
    ASSERT_EQ(errorDialogs.size(), 1);
    const QString line = QStringLiteral("The search \"errors\" at Root File > errors: unknown action keyword "
                                        "\"h2d \" at Mappings > $2 > h2d");
    EXPECT_EQ(errorDialogs[0].split(u'\n', Qt::SkipEmptyParts),
              (QStringList{RegexWindowFast::kUnknownRecordsSummary, line}));
    // The load has built a new tree, so the node is fetched again; the pointer from before the
    // load must not be used any more.
    errors = rootFile()->Node(0);
    EXPECT_FALSE(errors->icon(0).isNull());
    EXPECT_EQ(errors->toolTip(0),
              RegexCmdTreeView::kUnknownRecordsTip +
                  QStringLiteral("\nunknown action keyword \"h2d \" at Mappings > $2 > h2d"));
    // The mark belongs to the search that holds the action. It does not spread to the parent.
    EXPECT_TRUE(rootFile()->icon(0).isNull());
    EXPECT_TRUE(rootFile()->toolTip(0).isEmpty());

    tree()->SelectNode(errors);
    // Group 1 is $2, and its single action is the one that was not recognised. It shows its name,
    // the keyword in quotes and a colour of its own.
    TreeViewNode* shown = mapping->RootNode(0)->Node(1)->Node(0);
    EXPECT_EQ(shown->Text(), QStringLiteral("? h2d  (unknown action keyword \"h2d \")"));
    EXPECT_TRUE(shown->HasTextColor());
    // Showing the action in another form must not count as something the user has typed.
    EXPECT_FALSE(window->editsPending());

    // The prefix records, the unknown action leaves its group as it is.
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    const auto& hits = tree()->nodeOf(errors)->getSearchDescriptor()->getResults();
    ASSERT_EQ(hits.size(), 1);
    // The group $1 got its prefix, so 12 became errors>12, while ff is as it was in the log: had
    // h2d run, a number would stand there.
    EXPECT_EQ(hits[0]->lineDesc->lineText, QStringLiteral("ERROR errors>12 ff"));

    // Saved as loaded, and after the search is applied again from the panes.
    const QString again = folder.filePath(QStringLiteral("again.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(again));
    // A save straight after the load writes roots and groups without a type, hence the comparison
    // with the untyped text. The Apply below builds the mapping anew from the pane, with its
    // types, and from then on the file equals the one loaded, byte for byte. In both, the keyword
    // keeps its space.
    EXPECT_EQ(fileBytes(again), untyped(unknown));
    window->applySearchToHierarchyTreeView();
    EXPECT_FALSE(rootFile()->Node(0)->icon(0).isNull()) << "the search still holds it";
    ASSERT_TRUE(window->saveXmlSearchFile(again));
    EXPECT_EQ(fileBytes(again), unknown);
    EXPECT_TRUE(modal->messages.isEmpty()) << "nothing was dropped, so nothing was asked";

    // It can only be deleted; once it is, the search no longer holds it.
    mapping->SelectNode(mapping->RootNode(0)->Node(1)->Node(0));
    // The mapping tree's menu for such a node has one item. There is nothing to edit in an action
    // whose meaning is unknown.
    QMenu menu;
    mapping->buildContextualMenu(menu, {});
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Delete"));
    mapping->chooseContextualMenuItem(menu.actions()[0]);
    // The action goes and its group $2 stays, now empty.
    EXPECT_EQ(mapping->RootNode(0)->Node(1)->NodeCount(), 0);
    window->applySearchToHierarchyTreeView();
    // The mark goes with the Apply. Before it the stored search still held the action, whatever
    // the pane showed.
    EXPECT_TRUE(rootFile()->Node(0)->icon(0).isNull());

    errorDialogs.clear();
    loadFileHolding(knownPath, known);
    // The unchanged file raises no dialog and leaves no mark, so nothing remains of the load
    // before it.
    EXPECT_TRUE(errorDialogs.isEmpty());
    EXPECT_TRUE(rootFile()->Node(0)->icon(0).isNull());
    ASSERT_TRUE(window->saveXmlSearchFile(again));
    EXPECT_EQ(fileBytes(again), untyped(known));
}

// Elements that name nothing this version reads are told with where they stand and marked; saving
// cannot write them back, so it asks first, and a No keeps the analysis and the old file as they were.
TEST_F(RegexWindowFastTest, UnknownElementsAreToldMarkedAndDroppedOnlyWhenTheUserSaysSo)
{
    // One unknown element at each of three places: <colourScheme> beside the analysis tree,
    // <enabled> inside a search and <note> inside a variable.
    const QByteArray text = analysisFile(
        searchRecord("errors", "ERROR", {}, {}, "<enabled>True</enabled>"), {},
        "<colourScheme>dark</colourScheme>",
        "<Value><name>$v</name><note>x</note><scope>g</scope><type>user</type><value>1</value></Value>");
    QTemporaryDir folder;
    loadFileHolding(folder.filePath(QStringLiteral("newer.xml")), text);
    // The expected lines in the order the dialog tells them: the file, the searches, the
    // variables.
    const QStringList lines = {
        QStringLiteral("The analysis file: unknown element <colourScheme>"),
        QStringLiteral("The search \"errors\" at Root File > errors: unknown element <enabled>"),
        QStringLiteral("The variable \"$v\": unknown element <note>"),
    };
    ASSERT_EQ(errorDialogs.size(), 1);
    EXPECT_EQ(errorDialogs[0].split(u'\n', Qt::SkipEmptyParts),
              QStringList{RegexWindowFast::kUnknownRecordsSummary} + lines);
    // What is known around the unknown elements is loaded as usual, the search as well as the
    // variable.
    EXPECT_EQ(shownTree(), (QStringList{"Root File", ".errors", "Reports"}));
    EXPECT_TRUE(window->varTable->hasVar(QStringLiteral("$v")));
    EXPECT_FALSE(rootFile()->Node(0)->icon(0).isNull());
    // The same three in another order: what the file and the variables hold comes before what
    // hangs on the searches.
    EXPECT_EQ(window->unreadElementsHeld(), (QStringList{lines[0], lines[2], lines[1]}));

    const QString path = folder.filePath(QStringLiteral("saved.xml"));
    modal->messages.clear();
    // The answer is queued before the save because the question comes up in the middle of it. A
    // refusal makes the save return false before any file is created.
    modal->messageAnswers.push_back(MessageDialogButton::Cancel);
    EXPECT_FALSE(window->saveXmlSearchFile(path));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages[0].message, RegexWindowFast::kDropUnreadQuestion);
    EXPECT_EQ(modal->messages[0].actionCaption, RegexWindowFast::kDropUnreadAction);
    EXPECT_EQ(modal->messages[0].cancelCaption, RegexWindowFast::kDropUnreadCancel);
    for (const QString& line : lines)
        EXPECT_TRUE(modal->messages[0].explanation.contains(line)) << qPrintable(line);
    // Refusing loses nothing: the search keeps its mark and the analysis still holds the elements.
    EXPECT_FALSE(rootFile()->Node(0)->icon(0).isNull());

    // Once an element's search is deleted, the analysis no longer holds it.
    tree()->SelectNode(rootFile()->Node(0));
    window->delFromHierarchyTreeView();
    // The element of the deleted search has gone with it, so the next question names just the two
    // that are left.
    EXPECT_EQ(window->unreadElementsHeld(), (QStringList{lines[0], lines[2]}));

    modal->messages.clear();
    // Agreeing to drop them writes the file and also forgets the elements, so the second save
    // below has nothing to ask about.
    modal->messageAnswers.push_back(MessageDialogButton::Action);
    EXPECT_TRUE(window->saveXmlSearchFile(path));
    ASSERT_EQ(modal->messages.size(), 1);
    const QByteArray saved = fileBytes(path);
    EXPECT_FALSE(saved.contains("colourScheme"));
    EXPECT_FALSE(saved.contains("<note>"));
    EXPECT_TRUE(window->unreadElementsHeld().isEmpty());
    modal->messages.clear();
    EXPECT_TRUE(window->saveXmlSearchFile(path));
    EXPECT_TRUE(modal->messages.isEmpty());
}

// Without a selection the delete is answered with a box, where the same command on "Root File"
// does nothing and says nothing.
TEST_F(RegexWindowFastTest, DeletingWithNothingSelectedSaysTheRootCannotBeRemoved)
{
    addAndApply(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    const QStringList before = shownTree();
    tree()->SelectNode(nullptr);
    modal->messages.clear();
    window->delFromHierarchyTreeView();
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages[0].title, UserErrorMessageDialog::kTitle);
    EXPECT_EQ(modal->messages[0].message, RegexWindowFast::kRootNotRemovable);
    EXPECT_EQ(shownTree(), before);
}

TEST_F(RegexWindowFastTest, APatternAndAReplacementKeepTheirNoBreakSpaces)
{
    // A log's "15\u00A0ms" is found by a pattern with the no-break space, never by one with a space.
    const QString pattern = QStringLiteral("(\\d+)\u00A0ms");
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    edit(QStringLiteral("ms"), pattern, QStringLiteral("$1\u00A0s"));
    window->applySearchToHierarchyTreeView();
    const auto search = tree()->selectedSearchNode()->getSearchDescriptor();
    ASSERT_TRUE(search);
    // The pattern field is a QPlainTextEdit, whose toPlainText() gives a plain space for U+00A0. A
    // window that read its fields that way would store a pattern that no longer finds the log's
    // text, which is why the exact string is compared here.
    EXPECT_EQ(search->getSearchDetails(), pattern);
    EXPECT_EQ(search->getReplaceDetails(), QStringLiteral("$1\u00A0s"));
    EXPECT_EQ(window->getRegexSearchDetailsText(), pattern);
}

TEST_F(RegexWindowFastTest, ASearchWithAHugePatternIsShownWholeWithoutWrapping)
{
    // Wrapped, a line of two million characters took the text area minutes to lay out each time
    // the search was selected; unwrapped it takes a moment. A pattern of usual length wraps.
    const QString huge = QString(200'000, QLatin1Char('a'));
    TreeViewNode* big = addAndApply(rootFile(), QString(), huge);
    TreeViewNode* small = addAndApply(rootFile(), QStringLiteral("small"), QStringLiteral("b+"));
    QPlainTextEdit* pattern = lower()->RAWSearchReplaceInputContainer1()->regexSearchDetailsTextArea();
    struct Case
    {
        TreeViewNode* node;
        QPlainTextEdit::LineWrapMode wrap;
        Qt::ScrollBarPolicy sideways;
        QString text;
    };
    // The huge pattern comes twice, before and after a short one, so the switch is checked in both
    // directions. Without wrapping the horizontal bar has to be available, as the end of the line
    // could not be reached otherwise; with wrapping it is off.
    const Case cases[] = {
        {big, QPlainTextEdit::NoWrap, Qt::ScrollBarAsNeeded, huge},
        {small, QPlainTextEdit::WidgetWidth, Qt::ScrollBarAlwaysOff, QStringLiteral("b+")},
        {big, QPlainTextEdit::NoWrap, Qt::ScrollBarAsNeeded, huge},
    };
    for (const Case& c : cases) {
        tree()->SelectNode(c.node);
        EXPECT_EQ(pattern->lineWrapMode(), c.wrap) << c.text.size();
        EXPECT_EQ(pattern->horizontalScrollBarPolicy(), c.sideways) << c.text.size();
        EXPECT_EQ(window->getRegexSearchDetailsText(), c.text);
    }
    // Applying again stores the whole pattern.
    tree()->SelectNode(big);
    window->applySearchToHierarchyTreeView();
    // All 200,000 characters come back from the pane, so the way it is shown does not cut what is
    // stored.
    EXPECT_EQ(tree()->nodeOf(big)->getSearchDescriptor()->getSearchDetails(), huge);
}

// Each snapshot is a deep copy. View, history and applied search must not share records, or an
// edit in one of them would change the others unnoticed.
TEST_F(RegexWindowFastTest, UndoStepsBackThroughCopiesOfTheMappingTree)
{
    addAndApply(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    const auto applied = tree()->selectedSearchNode()->getSearchDescriptor();
    // Reaches the applied search's own record by way of the first action under the first group. It
    // is read again at the end, to show that none of the undo steps touched it.
    const auto appliedRecord = std::dynamic_pointer_cast<ValueActionTreeNode>(
        applied->getActionDetails()->getSubNode(0)->getSubNode(0));
    ASSERT_TRUE(appliedRecord);

    // An edit of the record shown never reaches the applied search.
    shownRecord()->amount = QStringLiteral("edited");
    // The view's amount now reads "edited", while the stored one still reads "s>", as addAndApply
    // wrote it.
    EXPECT_EQ(appliedRecord->getDescriptor()->amount, QStringLiteral("s>"));

    // Twelve snapshots with the amounts 0 to 11 go into a history that holds 10, so 0 and 1 drop
    // out at the old end and 2 to 11 remain.
    for (int i = 0; i < 12; ++i) {
        setMapping(QString::number(i));
        window->storeActionTreeHistory();
    }
    EXPECT_EQ(window->actionTreeHistory.size(), 10);
    // A later edit of the view does not change the snapshot it came from.
    shownRecord()->amount = QStringLiteral("changed after the snapshot");
    window->undoActionTreeHistory();
    // The newest snapshot is the state shown, so an undo drops 11 and brings back 10, leaving 9
    // entries. Changing the view beforehand makes no difference, since the step works from the
    // stored copies.
    EXPECT_EQ(shownRecord()->amount, QStringLiteral("10"));
    EXPECT_EQ(window->actionTreeHistory.size(), 9);
    shownRecord()->amount = QStringLiteral("edited again");
    window->undoActionTreeHistory();
    window->undoActionTreeHistory();
    // Two more undos drop 10 and 9. The "edited again" written into the view in between is not
    // found in either copy.
    EXPECT_EQ(shownRecord()->amount, QStringLiteral("8"));
    while (window->actionTreeHistory.size() > 1)
        window->undoActionTreeHistory();
    // The oldest one kept is 2. A further undo leaves that last entry where it is and shows it
    // once more, so there is always something to go back to.
    EXPECT_EQ(shownRecord()->amount, QStringLiteral("2"));
    window->undoActionTreeHistory();
    EXPECT_EQ(shownRecord()->amount, QStringLiteral("2"));
    EXPECT_EQ(appliedRecord->getDescriptor()->amount, QStringLiteral("s>"));

    // Selecting another node starts a new history.
    tree()->SelectNode(rootFile());
    // The history belongs to the mapping of one search. If it were kept, an undo could put the
    // mapping of the search selected before into this one.
    EXPECT_TRUE(window->actionTreeHistory.isEmpty());
}

// Builds an analysis with many of the shapes a search can have, saves it and loads it into a
// second window that has content of its own.
TEST_F(RegexWindowFastTest, SavingAndLoadingGiveBackTheSameAnalysis)
{
    TreeViewNode* errors =
        addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"), 1);
    TreeViewNode* codes = addAndApply(errors, QStringLiteral("codes"), QStringLiteral("(\\d)(\\d)"));
    tree()->SelectNode(codes);
    // This child is added but never applied, so the file must also bring back a search that is
    // still empty. The next one has no summary and is named by its pattern.
    window->addToHierarchyTreeView();
    addAndApply(rootFile(), QString(), QStringLiteral("warn"), 2);
    addAndApply(reports(), QStringLiteral("report one"), QStringLiteral("r"));
    // The two variables differ in their type. The user variable comes back from the file, the
    // "mapping" one, a value left by a run, does not.
    window->varTable->setVariable(
        variable(QStringLiteral("$limit"), QStringLiteral("&h10"), QStringLiteral("user")));
    window->varTable->setVariable(
        variable(QStringLiteral("$seen"), QStringLiteral("3"), QStringLiteral("mapping")));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("analysis.xml"));
    // The path is queued first because the command opens the save dialog by itself.
    modal->saveFileAnswers.push_back(path);
    EXPECT_TRUE(window->_FileSaveSearch_Action());
    EXPECT_EQ(modal->saveFileRequests.last().initialPath, QStringLiteral("searchdetails.xml"));
    ASSERT_TRUE(QFile::exists(path));

    // The macros are made after the first save, and the analysis is then written to the same path
    // again, so the load below reads the second file.
    window->macroTable->storeMacro(MacroTable::makeMacro(
        QStringLiteral("shared"), mappingTree(QStringLiteral("new"), window->commandHandlers)));
    window->macroTable->storeMacro(MacroTable::makeMacro(
        QStringLiteral("only in file"), mappingTree(QStringLiteral("f"), window->commandHandlers)));
    ASSERT_TRUE(window->saveXmlSearchFile(path));

    // A window that already has a variable, a macro of the same name in another letter case and a
    // macro of its own. Between them these show what a load replaces and what it leaves.
    RegexWindowFast other;
    other.varTable->setVariable(
        variable(QStringLiteral("$old"), QStringLiteral("1"), QStringLiteral("user")));
    other.macroTable->storeMacro(MacroTable::makeMacro(
        QStringLiteral("Shared"), mappingTree(QStringLiteral("old"), other.commandHandlers)));
    other.macroTable->storeMacro(MacroTable::makeMacro(
        QStringLiteral("only in window"), mappingTree(QStringLiteral("w"), other.commandHandlers)));
    // The table window is opened before the load, to see whether it takes over the loaded
    // variables by itself.
    other._VariableTableMenuItem_Action();
    ASSERT_TRUE(other.openVarTableWindow);
    // The window's own variables and macros are unsaved work: the load asks about them first.
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    modal->openFileAnswers.push_back(path);
    EXPECT_TRUE(other._FileLoadSearch_Action());
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages[0].message, RegexWindowFast::kSaveBeforeLoadQuestion);
    modal->messages.clear();
    // The number of lines is compared first, so that a lost search is seen at a glance and not
    // just as a long difference between two lists.
    EXPECT_EQ(describe(other.getRegexCmdTree()->analysisTree()).size(),
              describe(tree()->analysisTree()).size());
    QStringList expected = describe(tree()->analysisTree());
    QStringList loaded = describe(other.getRegexCmdTree()->analysisTree());
    // After a load the roots and capture groups are plain nodes without a type name. The two names
    // are taken out of both descriptions, and everything else has to agree.
    for (QStringList* lines : {&expected, &loaded})
        for (QString& line : *lines)
            line.replace(QStringLiteral(":MappingActionTreeNode:"), QStringLiteral("::"))
                .replace(QStringLiteral(":GrpTreeViewNode:"), QStringLiteral("::"));
    EXPECT_EQ(loaded, expected);
    // A load ends with "Root File" selected and unfolded, whatever was selected before.
    EXPECT_EQ(other.getRegexCmdTree()->SelectedNode(), other.getRegexCmdTree()->RootNode(0));
    EXPECT_TRUE(other.getRegexCmdTree()->RootNode(0)->isExpanded());
    EXPECT_TRUE(other.varTable->hasVar(QStringLiteral("$limit")));
    EXPECT_FALSE(other.varTable->hasVar(QStringLiteral("$seen")));
    // Variables are replaced as a whole, unlike the macros further down: $old was in the window
    // but not in the file, and it is gone.
    EXPECT_FALSE(other.varTable->hasVar(QStringLiteral("$old")));
    EXPECT_EQ(other.actionTreeHistory.size(), 1);
    // An open Data Table window shows the loaded variables at once.
    EXPECT_EQ(other.openVarTableWindow->VarTableListBox()->rowCount(), 1);

    // The file's macros join the window's; the one of the same name is replaced.
    QStringList macros;
    // Each macro is written as its name and its first action, which shows both which of the two
    // equal names survived and whose body it has.
    for (const auto& macro : other.macroTable->macros.values())
        macros.append(macro->name + QStringLiteral(":") +
                      macro->node->getSubNode(0)->getSubNode(0)->getName());
    // Sorted, so that the order in which the table gives out its macros does not matter.
    macros.sort(Qt::CaseInsensitive);
    // Names are matched without regard to letter case: the file's "shared" took the place of
    // "Shared", together with its mapping.
    EXPECT_EQ(macros, (QStringList{"only in file:prfx(f)", "only in window:prfx(w)", "shared:prfx(new)"}));
    other.openVarTableWindow->close();
}

// A load has to take everything or nothing. The file must have been read to its end before the
// tree, the variables or the history are touched.
TEST_F(RegexWindowFastTest, AMalformedFileLeavesTheWindowAsItWas)
{
    // Gives the window one of each thing that must survive: a search, a variable and one entry in
    // the history.
    addAndApply(rootFile(), QStringLiteral("kept"), QStringLiteral("k+"));
    window->varTable->setVariable(
        variable(QStringLiteral("$kept"), QStringLiteral("1"), QStringLiteral("user")));
    window->storeActionTreeHistory();
    const QStringList treeBefore = describe(tree()->analysisTree());
    const QStringList shownBefore = shownTree();

    QTemporaryDir folder;
    // The files fail at different depths: on the first character, at the root element, at a
    // missing part, and at last inside a single search. That last one is well-formed and has both
    // trees, so its error appears only while the searches are being built.
    struct Case
    {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"not XML", "nothing like xml"},
        {"another root", "<Other/>"},
        {"no analysis tree",
         "<RegexWindowState><varTableState><varList/></varTableState></RegexWindowState>"},
        {"no variables",
         "<RegexWindowState><regexState><subExpressions><RegexTreeNode><summary>Root File</summary>"
         "</RegexTreeNode></subExpressions></regexState></RegexWindowState>"},
        {"a search without its mapping tree",
         "<RegexWindowState><regexState><subExpressions><RegexTreeNode><summary>Root "
         "File</summary><subExpressions>"
         "<RegexTreeNode><summary>bad</summary><searchDetails>b</searchDetails></RegexTreeNode>"
         "</subExpressions></RegexTreeNode></subExpressions></regexState>"
         "<varTableState><varList/></varTableState></RegexWindowState>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"));
        loadFileHolding(path, c.text);
        ASSERT_EQ(modal->messages.size(), 1);
        EXPECT_TRUE(modal->messages[0].message.startsWith(RegexWindowFast::kLoadErrorPrefix));
        // Compared in two ways: the analysis nodes by their full description, and the shown tree
        // by its names.
        EXPECT_EQ(describe(tree()->analysisTree()), treeBefore);
        EXPECT_EQ(shownTree(), shownBefore);
        EXPECT_TRUE(window->varTable->hasVar(QStringLiteral("$kept")));
        EXPECT_EQ(window->actionTreeHistory.size(), 1);
    }
    modal->messages.clear();
    // A file that does not exist is told in one box like the broken ones, and the window stays as
    // it was.
    window->loadXmlSearchFile(folder.filePath(QStringLiteral("missing.xml")));
    EXPECT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(shownTree(), shownBefore);
}

// A message box takes about a minute to lay out a reason that quotes megabytes of the file.
TEST_F(RegexWindowFastTest, AReasonQuotingAHugeTextOfTheFileIsShownCutShort)
{
    // A million letters go once into the name of a search and once into an action's argument, two
    // texts that the loader quotes when it gives its reason.
    const QByteArray huge(1'000'000, 'S');
    // Puts together a file with one search whose mapping holds one action, the name and the
    // argument text being left open. With the value "x,,,-1" the argument is well formed.
    auto fileWith = [](const QByteArray& summary, const QByteArray& value) {
        return "<RegexWindowState><regexState><subExpressions><RegexTreeNode><summary>Root File</summary>"
               "<subExpressions><RegexTreeNode><actionDetails><name>Mappings</name>"
               "<type>MappingActionTreeNode</type><value/><subNodes><Value><name>$1</name>"
               "<type>GrpTreeViewNode</type><value/><subNodes><Value><name>prfx(x)</name><type>prfx</type>"
               "<value>" +
               value +
               "</value></Value></subNodes></Value></subNodes></actionDetails>"
               "<searchDetails>a</searchDetails><summary>" +
               summary +
               "</summary></RegexTreeNode></subExpressions></RegexTreeNode></subExpressions></regexState>"
               "<varTableState><varList/></varTableState></RegexWindowState>";
    };
    // Cuts out everything from the opening to the closing tag, both included. sizeof counts the
    // terminating zero of the literal, hence the 1 taken off: the closing tag has 16 characters
    // and its sizeof is 17.
    auto withoutMappingTree = [](QByteArray text) {
        const qsizetype from = text.indexOf("<actionDetails>");
        const qsizetype to = text.indexOf("</actionDetails>") + qsizetype(sizeof("</actionDetails>")) - 1;
        return text.remove(from, to - from);
    };
    struct Case
    {
        const char* name;
        QByteArray text;
        QString start;
    } cases[] = {
        {"a huge search name", withoutMappingTree(fileWith(huge, "x,,,-1")),
         QStringLiteral("The search \"SSSS")},
        {"a huge argument text", fileWith("s", huge), QStringLiteral("Argument text \"SSSS")},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QStringLiteral("huge.xml"));
        loadFileHolding(path, c.text);
        ASSERT_EQ(modal->messages.size(), 1);
        const QString shown = modal->messages[0].message;
        EXPECT_TRUE(shown.startsWith(RegexWindowFast::kLoadErrorPrefix + c.start))
            << shown.left(80).toStdString();
        // The limit applies to the reason alone. The prefix comes on top of it, and so do the
        // three dots that mark the cut.
        EXPECT_LE(shown.size(),
                  RegexWindowFast::kLoadErrorPrefix.size() + RegexWindowFast::kLongestShownReason + 3);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    }
}

// Two causes are tried one after the other: content that cannot be written as XML, and a place
// where no file can be made.
TEST_F(RegexWindowFastTest, AFailedSaveIsShownAndKeepsTheOldFile)
{
    addAndApply(rootFile(), QStringLiteral("s"), QStringLiteral("a"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("old.xml"));
    {
        // The braces close the file, so its content is on disk and no handle is open when the save
        // tries to replace it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("<old/>");
    }
    // A variable a script set may hold anything; a file that could not be read back is not written.
    window->varTable->setVariable(
        variable(QStringLiteral("$raw"), QStringLiteral("a\x01"), QStringLiteral("script")));
    // The value holds U+0001, which XML 1.0 does not allow. The save has to notice this before it
    // touches the file already there.
    EXPECT_FALSE(window->saveXmlSearchFile(path));
    ASSERT_EQ(errorDialogs.size(), 1);
    EXPECT_TRUE(errorDialogs[0].startsWith(RegexWindowFast::kSaveErrorSummary));
    // The variable is taken out and the table refilled from an empty state, so the next save can
    // fail only because of its path.
    window->varTable->removeVariable(QStringLiteral("$raw"));
    window->varTable->populateFromStateRecord(std::make_shared<VarTableState>());

    EXPECT_FALSE(window->saveXmlSearchFile(folder.filePath(QStringLiteral("missing/folder/a.xml"))));
    EXPECT_EQ(errorDialogs.size(), 2);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // Read at the end, after both failures: the old content is complete.
    EXPECT_EQ(old.readAll(), QByteArray("<old/>"));

    // A cancelled dialog saves nothing and still counts as handled.
    EXPECT_TRUE(window->_FileSaveSearch_Action());
    EXPECT_EQ(errorDialogs.size(), 2);
}

// Works through the three answers to the question and through what may happen after "Save". The
// window may close only when the work has been written or the user has given it up.
TEST_F(RegexWindowFastTest, ClosingWithUnsavedChangesAsksToSaveThem)
{
    QTemporaryDir folder;
    // Counts the question over the whole test and not since the last step, so the expected numbers
    // below grow from 1 to 7.
    auto question = [this] {
        return std::count_if(
            modal->messages.begin(), modal->messages.end(),
            [](const MessageDialogRequest& m) { return m.message == RegexWindowFast::kSaveChangesQuestion; });
    };
    // An untouched window closes without a word.
    {
        RegexWindowFast fresh;
        fresh.show();
        EXPECT_TRUE(fresh.close());
        EXPECT_TRUE(modal->messages.isEmpty());
    }

    addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    modal->messageAnswers.push_back(MessageDialogButton::Cancel);
    // The command returns true because it was handled, although the window stays open after the
    // Cancel. Whether it closed is asked of the window itself.
    EXPECT_TRUE(window->_FileQuit_Action());
    ASSERT_EQ(question(), 1);
    const MessageDialogRequest asked = modal->messages.last();
    EXPECT_EQ(asked.actionCaption, QStringLiteral("Save"));
    EXPECT_EQ(asked.alternateCaption, QStringLiteral("Don't Save"));
    EXPECT_EQ(asked.cancelCaption, QStringLiteral("Cancel"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isClosed());
    EXPECT_EQ(rootFile()->Node(0)->Text(), QStringLiteral("errors"));

    // Save while the analysis has no file yet: the save dialog; cancelling it keeps the window open.
    modal->messageAnswers.push_back(MessageDialogButton::Action);
    // "Save" is answered, but no file is queued, so the dialog that follows is cancelled. The
    // window must not take this for permission to close without saving.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(question(), 2);
    ASSERT_EQ(modal->saveFileRequests.size(), 1);
    EXPECT_EQ(modal->saveFileRequests.last().initialPath, QStringLiteral("searchdetails.xml"));
    EXPECT_TRUE(window->isVisible());

    // A save that fails says why and keeps the window open.
    modal->messageAnswers.push_back(MessageDialogButton::Action);
    // The folder does not exist, so the save itself fails after the user has chosen a file.
    modal->saveFileAnswers.push_back(folder.filePath(QStringLiteral("missing/folder/a.xml")));
    EXPECT_FALSE(window->close());
    EXPECT_EQ(errorDialogs.size(), 1);
    EXPECT_TRUE(window->isVisible());

    // A save that works closes it, and the file holds the work.
    const QString path = folder.filePath(QStringLiteral("a.xml"));
    modal->messageAnswers.push_back(MessageDialogButton::Action);
    modal->saveFileAnswers.push_back(path);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->isClosed());
    // The four so far: cancelled, "Save" with its dialog cancelled, "Save" that failed, and "Save"
    // that worked.
    EXPECT_EQ(question(), 4);
    RegexWindowFast reloaded;
    reloaded.show();
    reloaded.loadXmlSearchFile(path);
    EXPECT_EQ(reloaded.getRegexCmdTree()->RootNode(0)->Node(0)->Text(), QStringLiteral("errors"));
    EXPECT_FALSE(reloaded.hasUnsavedChanges());

    // There is no current file: a loaded analysis's Save asks for a file as Save Search does, and
    // cancelling that dialog keeps the window open and the file as it was.
    reloaded.varTable->setVariable(
        variable(QStringLiteral("$v"), QStringLiteral("1"), QStringLiteral("user")));
    modal->messageAnswers.push_back(MessageDialogButton::Action);
    EXPECT_FALSE(reloaded.close());
    EXPECT_EQ(question(), 5);
    // Three save dialogs came from the window before: one cancelled, one with a failing path and
    // one that worked. This is the fourth.
    ASSERT_EQ(modal->saveFileRequests.size(), 4);
    EXPECT_EQ(modal->saveFileRequests.last().initialPath, QStringLiteral("searchdetails.xml"));
    EXPECT_TRUE(reloaded.isVisible());
    EXPECT_FALSE(fileBytes(path).contains("$v"));
    // Don't Save leaves the file alone.
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    EXPECT_TRUE(reloaded.close());
    EXPECT_EQ(question(), 6);
    // Still 4: "Don't Save" opens no dialog.
    EXPECT_EQ(modal->saveFileRequests.size(), 4);

    // Saving stores no path either: after a Save Search to one file, Save asks again and writes
    // where the user says.
    RegexWindowFast third;
    third.show();
    third.loadXmlSearchFile(path);
    EXPECT_FALSE(third.varTable->hasVar(QStringLiteral("$v")));
    const QString other = folder.filePath(QStringLiteral("b.xml"));
    // The value 2 goes to b.xml through Save Search. The 3 set after it goes to a.xml with the
    // question at closing, so the two files tell the two saves apart.
    third.varTable->setVariable(variable(QStringLiteral("$v"), QStringLiteral("2"), QStringLiteral("user")));
    modal->saveFileAnswers.push_back(other);
    EXPECT_TRUE(third._FileSaveSearch_Action());
    EXPECT_EQ(modal->saveFileRequests.size(), 5);
    third.varTable->setVariable(variable(QStringLiteral("$v"), QStringLiteral("3"), QStringLiteral("user")));
    modal->messageAnswers.push_back(MessageDialogButton::Action);
    modal->saveFileAnswers.push_back(path);
    EXPECT_TRUE(third.close());
    EXPECT_EQ(question(), 7);
    // Two requests more than the 4 before: one for Save Search and one for the save while closing.
    EXPECT_EQ(modal->saveFileRequests.size(), 6);
    RegexWindowFast fourth;
    fourth.loadXmlSearchFile(path);
    EXPECT_EQ(fourth.varTable->checkForVar(QStringLiteral("$v")), QStringLiteral("3"));
    RegexWindowFast fifth;
    fifth.loadXmlSearchFile(other);
    EXPECT_EQ(fifth.varTable->checkForVar(QStringLiteral("$v")), QStringLiteral("2"));
    // Just loaded: nothing to ask.
    EXPECT_TRUE(fourth.close());
    EXPECT_EQ(question(), 7);
}

// Loading replaces the tree and the variables, so it asks first as closing does; an analysis just
// loaded counts as saved even where its file holds records this version does not know.
TEST_F(RegexWindowFastTest, LoadingOverUnsavedWorkAsksFirst)
{
    // The other file is written by hand and not through loadFileHolding, which would load it at
    // once and without a question.
    QTemporaryDir folder;
    const QString other = folder.filePath(QStringLiteral("other.xml"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(analysisFile(searchRecord("newer", "ERROR", {}, {}, "<enabled>True</enabled>")));
    file.close();
    // Adds up over the whole test, so a step that must not ask is one that leaves the number as it
    // was.
    auto asked = [this] {
        return std::count_if(modal->messages.begin(), modal->messages.end(),
                             [](const MessageDialogRequest& m) {
                                 return m.message == RegexWindowFast::kSaveBeforeLoadQuestion;
                             });
    };

    addAndApply(rootFile(), QStringLiteral("mine"), QStringLiteral("WARN"));
    modal->messageAnswers.push_back(MessageDialogButton::Cancel);
    // Handled, therefore true, although nothing was loaded.
    EXPECT_TRUE(window->_FileLoadSearch_Action());
    EXPECT_EQ(asked(), 1);
    EXPECT_TRUE(modal->openFileRequests.isEmpty()) << "Cancel asks for no file";
    EXPECT_EQ(rootFile()->Node(0)->Text(), QStringLiteral("mine"));

    // The alternate button gives up the work in the window. Only then does the dialog for the file
    // come up and take the queued path.
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    modal->openFileAnswers.push_back(other);
    EXPECT_TRUE(window->_FileLoadSearch_Action());
    EXPECT_EQ(asked(), 2);
    EXPECT_EQ(rootFile()->Node(0)->Text(), QStringLiteral("newer"));
    // The file holds an <enabled> that the window cannot write back. It still counts as saved, or
    // each load of such a file would lead to a question about changes nobody made.
    EXPECT_FALSE(window->hasUnsavedChanges());

    // Just loaded: the next load asks nothing, and neither does closing.
    modal->openFileAnswers.push_back(other);
    EXPECT_TRUE(window->_FileLoadSearch_Action());
    EXPECT_EQ(asked(), 2);
    // The messages are counted as a whole here, so any other box raised by closing would be
    // noticed too.
    const qsizetype before = modal->messages.size();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(modal->messages.size(), before);
}

// Shows that the window compares content and keeps no mere note that something was edited: making
// a change and taking it back by hand ends with nothing to save.
TEST_F(RegexWindowFastTest, WorkIsUnsavedWhileWhatASaveWritesDiffersFromTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.xml"));
    // The search, the variable and the macro are the three kinds of thing an analysis file holds,
    // and the cases below change each of them.
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    window->varTable->setVariable(
        variable(QStringLiteral("$u"), QStringLiteral("1"), QStringLiteral("user")));
    window->macroTable->storeMacro(MacroTable::makeMacro(
        QStringLiteral("m"), mappingTree(QStringLiteral("a"), window->commandHandlers)));
    ASSERT_TRUE(window->hasUnsavedChanges());
    ASSERT_TRUE(window->saveXmlSearchFile(path));
    ASSERT_FALSE(window->hasUnsavedChanges());

    // make changes one thing, and undo brings back what was saved by an ordinary edit, not by
    // loading. The cases share one window and run in turn, so each has to leave the analysis as it
    // found it.
    struct Case
    {
        const char* change;
        std::function<void()> make;
        std::function<void()> undo;
    };
    // Holds on to the very macro that the case replaces, so its undo can store the same one again.
    // It is declared before the table because the lambdas there refer to it.
    std::shared_ptr<macroNode> keptMacro;
    const Case cases[] = {
        {"another pattern",
         [&] {
             tree()->SelectNode(errors);
             window->setRegexSearchDetailsText(QStringLiteral("ERROR"));
             window->applySearchToHierarchyTreeView();
         },
         [&] {
             window->setRegexSearchDetailsText(QStringLiteral("ERROR (\\d+)"));
             window->applySearchToHierarchyTreeView();
         }},
        {"another mapping",
         [&] {
             tree()->SelectNode(errors);
             setMapping(QStringLiteral("other>"));
             window->applySearchToHierarchyTreeView();
         },
         [&] {
             // "errors>" is the prefix that addAndApply gave the search, so this mapping equals
             // the saved one, although it has been built anew.
             setMapping(QStringLiteral("errors>"));
             window->applySearchToHierarchyTreeView();
         }},
        {"a search more", [&] { addAndApply(errors, QStringLiteral("codes"), QStringLiteral("\\d")); },
         [&] {
             tree()->SelectNode(errors->Node(0));
             window->delFromHierarchyTreeView();
         }},
        {"a user variable's value",
         [&] {
             window->varTable->applyUserRow(QStringLiteral("$u"), QStringLiteral("2"),
                                            QStringLiteral("user"));
         },
         [&] {
             window->varTable->applyUserRow(QStringLiteral("$u"), QStringLiteral("1"),
                                            QStringLiteral("user"));
         }},
        {"a variable a script set",
         [&] { window->varTable->setUserVariable(QStringLiteral("$s"), QStringLiteral("x")); },
         [&] { window->varTable->deleteVariable(QStringLiteral("$s")); }},
        {"a macro's tree",
         [&] {
             keptMacro = window->macroTable->macros.value(QStringLiteral("m"));
             window->macroTable->storeMacro(MacroTable::makeMacro(
                 QStringLiteral("m"), mappingTree(QStringLiteral("b"), window->commandHandlers)));
         },
         [&] { window->macroTable->storeMacro(keptMacro); }},
    };
    for (const Case& c : cases) {
        c.make();
        // c.change in the message names the case, as all of them share these two checks.
        EXPECT_TRUE(window->hasUnsavedChanges()) << c.change;
        // Back as it was saved is not a change.
        c.undo();
        EXPECT_FALSE(window->hasUnsavedChanges()) << c.change;
    }

    // What a run leaves is no part of the analysis: its "mapping" variables and the hits.
    window->varTable->setMappingValue(QStringLiteral("$seen"), u"3");
    // If values left by mappings counted, each run would make the analysis look edited.
    EXPECT_FALSE(window->hasUnsavedChanges());
    // Loading puts the window's own macros beside the file's; they are not in the file.
    RegexWindowFast other;
    other.macroTable->storeMacro(MacroTable::makeMacro(
        QStringLiteral("mine"), mappingTree(QStringLiteral("c"), other.commandHandlers)));
    other.loadXmlSearchFile(path);
    // The macro "mine" was in the window before the load, stays beside those of the file, and
    // would be written by a save. The window below, which had none, shows that the load alone is
    // not what makes the difference.
    EXPECT_TRUE(other.hasUnsavedChanges());
    RegexWindowFast plain;
    plain.loadXmlSearchFile(path);
    EXPECT_FALSE(plain.hasUnsavedChanges());
}

// Quitting is decided as a whole. All the questions are asked before anything closes, so a Cancel
// at the last one leaves even the windows already answered for open.
TEST_F(RegexWindowFastTest, QuittingAsksForEveryUnsavedAnalysisAndACancelKeepsAllOpen)
{
    QTemporaryDir folder;
    mainWindow owner;
    owner.fileBuffer = logBuffer(folder, "ERROR 12 disk\n");
    owner.show();
    // Puts the analysis window's opener into a static hook of the log's window, which is how
    // openRegexWin comes to make one. The hook outlives this test, hence the guard that empties
    // it.
    RegexWindowFast::installInMainWindow();
    auto restore = qScopeGuard([] { mainWindow::openRegexWindowHook = {}; });
    for (int i = 0; i < 3; ++i)
        owner.openRegexWin(QString());
    // A copy of the list. Its guarded pointers turn null when a window is deleted, which is how
    // the end of the test tells closed from merely hidden.
    const QList<QPointer<QWidget>> opened = owner.openRegexWindowList;
    ASSERT_EQ(opened.size(), 3);
    auto analysis = [&](int i) { return qobject_cast<RegexWindowFast*>(opened[i].data()); };
    // The first stays untouched; the other two get a search each.
    for (int i : {1, 2}) {
        RegexCmdTreeView* openedTree = analysis(i)->getRegexCmdTree();
        openedTree->SelectNode(openedTree->RootNode(0));
        analysis(i)->addToHierarchyTreeView();
        // No summary is typed, so each search goes by its pattern: "ERROR 1" in the second window
        // and "ERROR 2" in the third.
        analysis(i)->setRegexSearchDetailsText(QStringLiteral("ERROR %1").arg(i));
        analysis(i)->applySearchToHierarchyTreeView();
    }
    auto* quit = static_cast<MainMenuBar*>(owner.menuBar())->Child(QStringLiteral("FileQuit"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Each question is asked with the window it is about in front, restored when it was
    // minimised, so that the user sees which analysis it is.
    analysis(1)->showMinimized();
    // With the second window minimised and the first one active, neither of the windows to be
    // asked about is in front. It has to be brought there by the quit.
    analysis(0)->activateWindow();
    QList<QWidget*> inFront;
    // Runs while a question is up. The events are handled first so that raising the window can
    // take effect; null is noted if the active window is missing or minimised.
    modal->onShowMessage = [&inFront](const MessageDialogRequest&) {
        QCoreApplication::processEvents();
        QWidget* active = QApplication::activeWindow();
        inFront.append(active && !active->isMinimized() ? active : nullptr);
    };

    // Don't Save for the second, Cancel for the third: nothing closes, the second keeps its work.
    modal->messageAnswers = {MessageDialogButton::Alternate, MessageDialogButton::Cancel};
    quit->trigger();
    // Deferred deletions are normally carried out by an event loop. Sending them by hand makes
    // sure that a window closed by mistake would really be gone before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(modal->messages.size(), 2);
    EXPECT_EQ(inFront, (QList<QWidget*>{analysis(1), analysis(2)}));
    EXPECT_FALSE(analysis(1)->isMinimized());
    EXPECT_TRUE(owner.isVisible());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(opened[i]) << i;
        EXPECT_TRUE(opened[i]->isVisible()) << i;
    }
    // The log's window still lists all three.
    EXPECT_EQ(owner.openRegexWindowList.size(), 3);
    EXPECT_TRUE(owner.fileBuffer->getMaxFileLine() > 0) << "the log stays open";

    // Asked again, for both: Save the second, Don't Save the third; then everything closes.
    const QString path = folder.filePath(QStringLiteral("second.xml"));
    modal->messageAnswers = {MessageDialogButton::Action, MessageDialogButton::Alternate};
    modal->saveFileAnswers = {path};
    modal->onShowMessage = {};
    quit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Two questions from the first try and two from this one. The second window is asked about
    // again, since its earlier "Don't Save" was void with the Cancel.
    EXPECT_EQ(modal->messages.size(), 4);
    EXPECT_FALSE(owner.isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(opened[i]) << i;
    RegexWindowFast saved;
    saved.loadXmlSearchFile(path);
    // The file holds the search of the second window, whose work was the one saved; the third
    // one's was let go.
    EXPECT_EQ(saved.getRegexCmdTree()->RootNode(0)->Node(0)->Text(), QStringLiteral("ERROR 1"));
}

// While the hierarchy is maximised it takes the whole column. Its height afterwards must follow
// from the column's height at that moment and not from the one before.
TEST_F(RegexWindowFastTest, TheMaximisedHierarchyRestoresInsideItsColumn)
{
    RAWWestContainer* west = window->WestContainerInst();
    top()->regexSearchTreeMaxButton_Pressed();
    EXPECT_TRUE(top()->westTopContainerExpanded);
    EXPECT_EQ(top()->height(), west->height());
    EXPECT_FALSE(lower()->isVisibleTo(window.get()));
    // What the window needs besides the column, such as its menu bar. Adding it to the sizes below
    // makes the column exactly as high as the number in the list.
    const int chrome = window->height() - west->height();
    // A live resize raises many resize events.
    for (int height : {700, 720, 760, 800, 650, 900})
        window->resize(window->width(), height + chrome);
    top()->regexSearchTreeMaxButton_Pressed();
    EXPECT_FALSE(top()->westTopContainerExpanded);
    EXPECT_EQ(west->height(), 900);
    // The lower pane gets back its 436 rows and the gap of 4, which leaves 900 - 440 = 460 for the
    // hierarchy. Going back to the height it had before being maximised would give 200.
    EXPECT_EQ(top()->height(), 900 - 440);
    EXPECT_TRUE(lower()->isVisibleTo(window.get()));
    EXPECT_EQ(lower()->geometry().top(), 900 - 436);
    window->resize(window->width(), 640 + chrome);
    // At 640 rows the layout is that of a new window again, 640 - 440 = 200.
    EXPECT_EQ(top()->height(), 200);
}

// Covers the windows an analysis opens beside itself: the report editor, the variable table, the
// macro editor and the tables made by actions. They must not come up twice, and they must not be
// left on the screen without their analysis.
TEST_F(RegexWindowFastTest, ChildWindowsOpenOnceAndCloseWithTheWindow)
{
    auto* bar = window->menuBarOfWindow();
    EXPECT_TRUE(bar->Child(QStringLiteral("VariableTableMenuItem"))->isEnabled());
    EXPECT_TRUE(bar->Child(QStringLiteral("ReportEditor"))->isEnabled());
    // The report editor opens once; the command shows the same one again.
    EXPECT_TRUE(bar->dispatch(QStringLiteral("ReportEditor")));
    // A guarded pointer, so that the end of the test can see whether the window was really
    // deleted.
    QPointer<ReportEditorWindow> reportEditor =
        qobject_cast<ReportEditorWindow*>(window->openReportEditorWindow);
    ASSERT_TRUE(reportEditor);
    EXPECT_EQ(reportEditor->parentRegexWin, static_cast<OutputsHost*>(&window->outputsHost()));
    EXPECT_TRUE(bar->dispatch(QStringLiteral("ReportEditor")));
    EXPECT_EQ(window->openReportEditorWindow, reportEditor.data());

    window->varTable->setVariable(
        variable(QStringLiteral("$a"), QStringLiteral("1"), QStringLiteral("user")));
    EXPECT_TRUE(bar->dispatch(QStringLiteral("VariableTableMenuItem")));
    QPointer<DataTableWindow> table = window->openVarTableWindow;
    ASSERT_TRUE(table);
    // The table window works on the analysis's own variables; the comparison is by pointer.
    EXPECT_EQ(table->varTable(), window->varTable);
    EXPECT_EQ(table->VarTableListBox()->rowCount(), 1);
    // The second choice brings the same window to the front and does not refill it.
    window->varTable->setVariable(
        variable(QStringLiteral("$b"), QStringLiteral("2"), QStringLiteral("user")));
    EXPECT_TRUE(bar->dispatch(QStringLiteral("VariableTableMenuItem")));
    EXPECT_EQ(window->openVarTableWindow, table);
    // Still the one row from the opening, although $b exists by now. The table is filled when it
    // opens or when an analysis is loaded, not when its command is chosen again.
    EXPECT_EQ(table->VarTableListBox()->rowCount(), 1);
    // Closing alone does not delete the window; that comes with the deferred event sent below.
    // After it the analysis no longer refers to the window either, so the command can make a new
    // one.
    table->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(table);
    EXPECT_FALSE(window->openVarTableWindow);
    window->_VariableTableMenuItem_Action();
    table = window->openVarTableWindow;
    ASSERT_TRUE(table);
    // The new window is filled afresh and has both variables.
    EXPECT_EQ(table->VarTableListBox()->rowCount(), 2);

    int made = 0;
    // The macro editor is made by a factory that can be set from outside. Counting its calls shows
    // how often a window was made and not just how many are open.
    RegexWindowFast::macroEditorWindowFactory = [&](RegexWindowFast&) -> QWidget* {
        ++made;
        return new QWidget(nullptr, Qt::Window);
    };
    auto restore = qScopeGuard([] { RegexWindowFast::macroEditorWindowFactory = {}; });
    // Run again now that the factory is in place; the Macro Editor item is expected to be enabled
    // after it. The font test at the end does the same with its own hook.
    window->AddMenuHandlers();
    EXPECT_TRUE(bar->Child(QStringLiteral("VariablesMacroEditor"))->isEnabled());
    window->_VariablesMacroEditor_Action(1);
    window->_VariablesMacroEditor_Action(7);
    // Two choices with different index values lead to one editor.
    EXPECT_EQ(made, 1);
    QPointer<QWidget> editor = window->openMacroEditorWindow;

    // A plain window put into the list under the key of a table action. It deletes itself on
    // closing, as the guarded pointer below checks.
    auto* tableWindow = new QWidget(nullptr, Qt::Window);
    tableWindow->setAttribute(Qt::WA_DeleteOnClose);
    window->openActionTableWindows.insert(QStringLiteral("Table: t"), tableWindow);
    // A name that is not on the list closes nothing.
    window->closeActionTableWin(QStringLiteral("Table: other"));
    EXPECT_EQ(window->openActionTableWindows.size(), 1);
    QPointer<QWidget> tableGuard(tableWindow);
    // The variables were never saved; the user lets them go.
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    window->_FileQuit_Action();
    // After this the four windows opened in this test must be gone, and the list of action tables
    // must be empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(table);
    EXPECT_FALSE(editor);
    EXPECT_FALSE(tableGuard);
    EXPECT_FALSE(reportEditor);
    EXPECT_TRUE(window->openActionTableWindows.isEmpty());
}

// Menus are compared by caption and in order, the ampersand marking the letter for the keyboard.
TEST_F(RegexWindowFastTest, TheMenuBarHasItsFiveMenus)
{
    auto* bar = window->menuBarOfWindow();
    QStringList menus;
    for (QAction* menu : bar->actions())
        menus.append(menu->text());
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "Format", "Variables", "&Help"}));
    QStringList file;
    for (QAction* item : bar->Child(QStringLiteral("FileMenu"))->menu()->actions())
        file.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(file, (QStringList{"Load Search", "Save Search", "-", "Close"}));
    // The Macro Editor item is found with the index 1, and asking for it with 0 gives null. The
    // index therefore has to be passed on to tell such items apart.
    EXPECT_EQ(bar->Child(QStringLiteral("VariablesMacroEditor"), 1)->text(), QStringLiteral("Macro Editor"));
    EXPECT_EQ(bar->Child(QStringLiteral("VariablesMacroEditor"), 0), nullptr);
    EXPECT_EQ(bar->Child(QStringLiteral("EditSelectAll"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_TRUE(bar->Child(QStringLiteral("HelpMenu"))->menu()->actions().isEmpty());

    // Edit items act on the focused text control.
    QLineEdit* summary = lower()->RegexSearchSummaryTextField();
    // "Reports" is selected because its editors are shown; with "Root File" the field is hidden
    // and could not take the focus.
    tree()->SelectNode(reports());
    summary->setText(QStringLiteral("abc"));
    summary->setFocus();
    QApplication::setActiveWindow(window.get());
    // Whether a window becomes active is up to the platform. Where it does not, the field has no
    // focus and the command has nothing to act on, so the check is left out.
    if (QApplication::focusWidget() == summary) {
        EXPECT_TRUE(bar->dispatch(QStringLiteral("EditSelectAll")));
        EXPECT_EQ(summary->selectedText(), QStringLiteral("abc"));
    }
}

// Checks the tie between a log's window and the analyses it opens: which file was loaded, who the
// owner is, and what remains when one of them closes.
TEST_F(RegexWindowFastTest, TheMainWindowOpensAnalysesAndKeepsThemListedWhenTheyClose)
{
    addAndApply(rootFile(), QStringLiteral("from the file"), QStringLiteral("f+"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(path));

    mainWindow owner;
    // Taken before the analysis is opened. The same number at the end shows that a closed analysis
    // has signed off from the preferences and will not be called after it is gone.
    const qsizetype listeners = MainWindowPreferencesState::getInstance()->listenerCount();
    RegexWindowFast::installInMainWindow();
    auto restore = qScopeGuard([] { mainWindow::openRegexWindowHook = {}; });
    owner.openRegexWin(path);
    ASSERT_EQ(owner.openRegexWindowList.size(), 1);
    QPointer<RegexWindowFast> opened = qobject_cast<RegexWindowFast*>(owner.openRegexWindowList.first());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->regexXmlFileName, path);
    EXPECT_EQ(opened->mainFileWindow, &owner);
    EXPECT_EQ(opened->getRegexCmdTree()->RootNode(0)->Node(0)->Text(), QStringLiteral("from the file"));
    EXPECT_GT(MainWindowPreferencesState::getInstance()->listenerCount(), listeners);

    // A closed analysis stays on the list the log's window keeps of what it opened.
    opened->_FileQuit_Action();
    ASSERT_EQ(owner.openRegexWindowList.size(), 1);
    // At this point the window is closed but not yet deleted, so the pointer on the list can still
    // be compared.
    EXPECT_EQ(owner.openRegexWindowList.first(), opened.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);
    // The entry stays on the list and points at nothing from now on. Whoever walks the list has to
    // expect null entries.
    EXPECT_EQ(owner.openRegexWindowList.size(), 1);
    EXPECT_EQ(MainWindowPreferencesState::getInstance()->listenerCount(), listeners);
}

TEST_F(RegexWindowFastTest, ClosingTheLogsWindowClosesEveryAnalysisItOpened)
{
    RegexWindowFast::installInMainWindow();
    auto restore = qScopeGuard([] { mainWindow::openRegexWindowHook = {}; });
    // One, two and five windows, so that a loop which lost its place while windows close would
    // leave one of them behind.
    for (int count : {1, 2, 5}) {
        mainWindow owner;
        for (int i = 0; i < count; ++i)
            owner.openRegexWin(QString());
        ASSERT_EQ(owner.openRegexWindowList.size(), count);
        // Copied before closing, so the check does not depend on what happens to the owner's list
        // meanwhile.
        const QList<QPointer<QWidget>> opened = owner.openRegexWindowList;
        owner.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(opened[i]) << "window " << i + 1 << " of " << count;
        EXPECT_EQ(owner.openRegexWindowList.size(), count);
    }
}

// A line number means something only in the file it was found in. The window compares the file
// analysed with the one shown before it moves anything.
TEST_F(RegexWindowFastTest, GotoLineMovesTheLogsWindowOnlyWhileItShowsTheAnalysedFile)
{
    QTemporaryDir folder;
    auto writeLog = [&folder](const QString& name, const QString& prefix) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (int k = 0; k < 200; ++k)
            file.write((prefix + QString::number(k) + QLatin1Char('\n')).toUtf8());
        return path;
    };
    const QString first = writeLog(QStringLiteral("first.log"), QStringLiteral("first "));
    const QString second = writeLog(QStringLiteral("second.log"), QStringLiteral("second "));
    mainWindow owner;
    // Kept low, so that 200 lines do not fit and the scroll bar has a range in which to reach 150.
    owner.resize(800, 400);
    owner.show();
    owner.openFile(first);
    // Reading the file goes on in the background; without the wait the log might not be ready for
    // the analysis opened on it.
    owner.waitForBackgroundWork();
    ASSERT_TRUE(owner.fileSource);

    // The analysis window the log's window opens, driven like the fixture's own.
    window.reset(RegexWindowFast::openOn(owner, QString()));
    // The fixture's smart pointer owns the window. If closing deleted it as well, it would be
    // deleted twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    addAndApply(rootFile(), QStringLiteral("line 150"), QStringLiteral("^first (150)$"));
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    DynamicResultsViewer* viewer = window->getSearchResultsListBox();
    ASSERT_EQ(window->EastContainerInst()->resultsView()->resultCount(), 1);
    QApplication::processEvents();
    // The click below needs the place of a row, so the pane is sized and the viewer laid out
    // before its first row is asked for.
    window->EastContainerInst()->doResize();
    viewer->relayout();
    // Opens the viewer's context menu a few pixels inside the first row and chooses the item by
    // its caption, as a user would. A failed ASSERT here leaves the lambda only; the scroll
    // position checked after each call shows whether it worked.
    auto gotoFirstRow = [viewer] {
        const auto& box = viewer->frame().bounds.at(0);
        QMenu menu;
        ASSERT_TRUE(
            viewer->Event_ConstructContextualMenu(&menu, qint64(box.topLeftX) + 5, qint64(box.topLeftY) + 2));
        for (QAction* item : menu.actions())
            if (item->text() == DynamicResultsViewer::kGotoLine)
                viewer->Event_ContextualMenuItemSelected(item);
    };
    gotoFirstRow();
    EXPECT_EQ(owner.VScrollBar()->line(), 150);

    // Another file in the log's window: line 150 there is not the hit.
    owner.openFile(second);
    owner.waitForBackgroundWork();
    // The second file starts at its top, so the 0 after the next command shows that the bar was
    // not moved.
    ASSERT_EQ(owner.VScrollBar()->line(), 0);
    gotoFirstRow();
    EXPECT_EQ(owner.VScrollBar()->line(), 0);
}

// A run still holds on to its window. Closing may hide it at once, but the deletion has to wait
// until the run has returned.
TEST_F(RegexWindowFastTest, ClosingTheLogsWindowDuringARunDeletesTheAnalysisOnlyAfterTheRun)
{
    QTemporaryDir folder;
    mainWindow owner;
    owner.fileBuffer = logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n");
    RegexWindowFast::installInMainWindow();
    auto restore = qScopeGuard([] { mainWindow::openRegexWindowHook = {}; });
    owner.openRegexWin(QString());
    ASSERT_EQ(owner.openRegexWindowList.size(), 1);
    QPointer<RegexWindowFast> opened = qobject_cast<RegexWindowFast*>(owner.openRegexWindowList.first());
    ASSERT_TRUE(opened);
    RegexCmdTreeView* openedTree = opened->getRegexCmdTree();
    openedTree->SelectNode(openedTree->RootNode(0));
    opened->addToHierarchyTreeView();
    opened->setRegexSearchDetailsText(QStringLiteral("ERROR (\\d+)"));
    opened->applySearchToHierarchyTreeView();
    // The log's window closes while the progress window is up; the events go on meanwhile. The
    // search is not saved, and the user lets it go.
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    bool closedByRun = false;
    // Called for each modal window shown; the cast lets just the progress window through.
    modal->onShowModal = [&](QWidget* shown) {
        if (!dynamic_cast<ResultsProgress*>(shown))
            return;
        // The owner closes its analyses with it, while runCmdForSelectedNode is still on the stack
        // further down. The wait that follows keeps the events going until the progress window has
        // closed.
        owner.close();
        closedByRun = QTest::qWaitFor([shown] { return !shown->isVisible(); }, 60000);
    };
    opened->runCmdForSelectedNode();
    EXPECT_TRUE(closedByRun);
    ASSERT_TRUE(opened) << "the window is deleted only after the run has handed its outcome over";
    // Hidden but still there. The deferred deletion sent below removes it.
    EXPECT_FALSE(opened->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(opened);
}

// The progress window polls its run: after "Done" it stays up until the tick that finds it, and only
// that tick writes the statistics and lets the window show the hits.
TEST_F(RegexWindowFastTest, ARunsOutcomeIsShownAtTheTickThatFindsDone)
{
    // The statistics are a preference shared by the whole program. It is switched on so that the
    // time label gets written, and the guard puts the old value back.
    auto* prefs = MainWindowPreferencesState::getInstance();
    const bool before = prefs->getShowRegexStats();
    auto restore = qScopeGuard([&] { prefs->setShowRegexStats(before); });
    prefs->setShowRegexStats(true);
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n"));
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    RAWEastContainerFast* east = window->EastContainerInst();
    const QString timeBefore = east->deltaTimeLabel()->text();
    // An hour between polls, 3,600,000 milliseconds, means that no tick comes by itself during the
    // test. The one that matters is given by hand.
    const ResultsProgress::ScopedPollPeriods untimed({3600000, 3600000});
    bool openAfterDone = false;
    QString timeAfterDone;
    // -1 is no possible count, so if the callback never ran, the check for 0 below would fail.
    qint64 shownAfterDone = -1;
    modal->onShowModal = [&](QWidget* shown) {
        auto* progress = dynamic_cast<ResultsProgress*>(shown);
        if (!progress)
            return;
        EXPECT_EQ(progress->Timer1()->interval(), 3600000);
        // Watches the run's own state and not the window, since the window is just what must not
        // have reacted yet.
        ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->msgDesc->isDone(); }, 60000));
        // The worker's thread ends meanwhile; no tick comes.
        QTest::qWait(100);
        openAfterDone = progress->isVisible();
        timeAfterDone = east->deltaTimeLabel()->text();
        shownAfterDone = east->resultsView()->resultCount();
        // The one tick of this test. It finds the run done, writes the outcome and closes the
        // window.
        progress->Timer1_Action();
        EXPECT_FALSE(progress->isVisible());
    };
    tree()->SelectNode(errors);
    window->runCmdForSelectedNode();
    EXPECT_TRUE(openAfterDone);
    // Between "Done" and the tick neither the time nor the list had changed.
    EXPECT_EQ(timeAfterDone, timeBefore);
    EXPECT_EQ(shownAfterDone, 0);
    EXPECT_TRUE(east->deltaTimeLabel()->text().startsWith(QStringLiteral("Time:  0:")))
        << qPrintable(east->deltaTimeLabel()->text());
    // After the tick the two ERROR lines are in the viewer.
    EXPECT_EQ(east->resultsView()->resultCount(), 2);
}

// Cancel is aimed at the search that is running and not at the run as a whole.
TEST_F(RegexWindowFastTest, CancelStopsTheSearchRunningAndTheRestOfTheRunGoesOn)
{
    QTemporaryDir folder;
    const RunawayAnalysis a = addRunawayAnalysis(folder);
    bool closedByRun = false;
    modal->onShowModal = [&](QWidget* shown) {
        auto* progress = dynamic_cast<ResultsProgress*>(shown);
        if (!progress)
            return;
        // Waits for the phase in which searches go through their parents' hits. The runaway one is
        // then at work and would go on for minutes, so the click has to interrupt it.
        ASSERT_TRUE(QTest::qWaitFor(
            [progress] { return progress->msgDesc->phase() == ProgressMsgDesc::Phase::NodeSearch; }, 60000));
        progress->cancelButton()->click();
        EXPECT_TRUE(progress->isVisible()) << "Cancel leaves the window up";
        closedByRun = QTest::qWaitFor([progress] { return !progress->isVisible(); }, 60000);
    };
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(closedByRun);
    auto* prefs = MainWindowPreferencesState::getInstance();
    // A search that was stopped keeps no hits and is coloured like one that found nothing, not
    // like one that failed.
    EXPECT_TRUE(tree()->nodeOf(a.runaway)->getSearchDescriptor()->getResults().isEmpty());
    EXPECT_EQ(a.runaway->TextColor(), prefs->getRegexTreeNoResultsColor(-1));
    // The searches after the cancelled one ran in full, with their mappings.
    const SearchResults& ids = tree()->nodeOf(a.ids)->getSearchDescriptor()->getResults();
    ASSERT_EQ(ids.size(), 2);
    // Both mappings show: the parent's puts info> before start and the child's puts ids> before
    // 17. The child works on lines that its parent has already changed.
    EXPECT_EQ(ids[0]->lineDesc->lineText, QStringLiteral("INFO info>start id=ids>17"));
    EXPECT_EQ(ids[1]->lineDesc->lineText, QStringLiteral("INFO info>done id=ids>42"));
    EXPECT_EQ(a.ids->TextColor(), prefs->getRegexTreeGoodResultsColor(-1));
}

// A closing window gets nothing more of its run: the run ends at once, however long the rest of it
// would take, and the progress window closes with it.
TEST_F(RegexWindowFastTest, ClosingTheWindowDuringARunEndsTheRun)
{
    QTemporaryDir folder;
    const RunawayAnalysis a = addRunawayAnalysis(folder);
    bool closedByRun = false;
    modal->onShowModal = [&](QWidget* shown) {
        auto* progress = dynamic_cast<ResultsProgress*>(shown);
        if (!progress)
            return;
        // The same moment as in the test for Cancel. There the run goes on with the next branch;
        // here it has to end.
        ASSERT_TRUE(QTest::qWaitFor(
            [progress] { return progress->msgDesc->phase() == ProgressMsgDesc::Phase::NodeSearch; }, 60000));
        // The searches were never saved; the user lets them go.
        modal->messageAnswers.push_back(MessageDialogButton::Alternate);
        window->close();
        closedByRun = QTest::qWaitFor([progress] { return !progress->isVisible(); }, 60000);
    };
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    EXPECT_TRUE(closedByRun);
    EXPECT_TRUE(window->isClosed());
    // The second branch was never reached, so it has neither hits nor a colour. The tree can still
    // be read because the fixture keeps the closed window.
    EXPECT_TRUE(tree()->nodeOf(a.ids)->getSearchDescriptor()->getResults().isEmpty())
        << "the search after the running one was not run";
    EXPECT_FALSE(a.ids->HasTextColor());
}

// The preference is shared by all windows, so the labels must follow it in each open one and not
// just in the window in front.
TEST_F(RegexWindowFastTest, TheStatisticsFollowThePreference)
{
    auto* prefs = MainWindowPreferencesState::getInstance();
    const bool before = prefs->getShowRegexStats();
    auto restore = qScopeGuard([&] { prefs->setShowRegexStats(before); });
    RegexWindowFast second;
    // Shown, hidden and shown again: both changes are seen, whatever the preference was at the
    // start.
    for (bool show : {true, false, true}) {
        prefs->setShowRegexStats(show);
        for (RegexWindowFast* each : {window.get(), &second}) {
            RAWEastContainerFast* east = each->EastContainerInst();
            EXPECT_EQ(east->totalRegexOpsLabel()->isVisibleTo(east), show);
            EXPECT_EQ(east->totalActionsOpsLabel()->isVisibleTo(east), show);
            EXPECT_EQ(east->deltaTimeLabel()->isVisibleTo(east), show);
            // The count of the results is no statistic and stays in each case.
            EXPECT_TRUE(east->ResultsLabel()->isVisibleTo(east));
        }
    }
}

TEST_F(RegexWindowFastTest, TheContentAreaShrinksTo64By48AndNoFurther)
{
    // Asks for less than the minimum, to see that the window stops there. The size is read from
    // the content area, since the menu bar comes on top of it.
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->centralWidget()->size(), RegexWindowFast::kMinimumSize);
}

// The panes are placed by subtraction, so a small window could give them negative sizes: 48 - 440
// would be -392. They have to stop at 0.
TEST_F(RegexWindowFastTest, ATinyWindowGivesNoPaneANegativeSize)
{
    window->resize(RegexWindowFast::kMinimumSize);
    // Pressed twice, so the sizes are worked out for the maximised state and for the way back,
    // both at the smallest size.
    top()->regexSearchTreeMaxButton_Pressed();
    top()->regexSearchTreeMaxButton_Pressed();
    for (QWidget* pane : window->centralWidget()->findChildren<QWidget*>()) {
        EXPECT_GE(pane->width(), 0) << pane->objectName().toStdString();
        EXPECT_GE(pane->height(), 0) << pane->objectName().toStdString();
    }
    // Back at the design size the panes have their first geometry again, so nothing of the cut
    // sizes was remembered.
    window->resize(RegexWindowFast::kDesignSize.width(),
                   RegexWindowFast::kDesignSize.height() + window->menuBar()->height());
    EXPECT_EQ(top()->height(), 200);
    EXPECT_EQ(lower()->geometry(), QRect(0, 204, 386, 436));
}

// Follows a run from the log to the screen: the colours of the tree, the mapped lines, and the
// count and the list in the results pane.
TEST_F(RegexWindowFastTest, ARunColoursTheTreeAndShowsTheSelectedSearchsHits)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\nWARN 7\n"));
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    TreeViewNode* none = addAndApply(rootFile(), QStringLiteral("none"), QStringLiteral("FATAL"));
    TreeViewNode* digits = addAndApply(errors, QStringLiteral("fours"), QStringLiteral("4(\\d)"));

    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    EXPECT_TRUE(progressClosedByRun);
    auto* prefs = MainWindowPreferencesState::getInstance();
    // The colours of the outcomes are on the screen, not only on the nodes.
    ASSERT_TRUE(errors->HasTextColor());
    EXPECT_EQ(errors->TextColor(), prefs->getRegexTreeGoodResultsColor(-1));
    EXPECT_EQ(digits->TextColor(), prefs->getRegexTreeGoodResultsColor(-1));
    ASSERT_TRUE(none->HasTextColor());
    EXPECT_EQ(none->TextColor(), prefs->getRegexTreeNoResultsColor(-1));
    // The lines with 12 and 45; a search's hits are kept in its descriptor, in the order of the
    // log.
    EXPECT_EQ(tree()->nodeOf(errors)->getSearchDescriptor()->getResults().size(), 2);
    // The mapping of the search ran: a prefix before the first group.
    EXPECT_EQ(tree()->nodeOf(errors)->getSearchDescriptor()->getResults()[1]->lineDesc->lineText,
              QStringLiteral("ERROR errors>45 net"));
    // Goes through the two hits of "errors" and finds a 4 followed by a digit in the one with 45
    // alone.
    EXPECT_EQ(tree()->nodeOf(digits)->getSearchDescriptor()->getResults().size(), 1);

    // Selecting a search shows its hits; "Root File" keeps the count of the last list shown.
    tree()->SelectNode(errors);
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 2"));
    tree()->SelectNode(rootFile());
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 2"));
    tree()->SelectNode(digits);
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 1"));

    // The viewer holds the selected search's lines; Wrap lays them out again.
    RAWEastContainerFast* east = window->EastContainerInst();
    tree()->SelectNode(errors);
    EXPECT_EQ(east->resultsView()->resultCount(), 2);
    east->wrapCheckBox()->setChecked(true);
    EXPECT_TRUE(east->resultsView()->wrap());
    // Laying the lines out anew starts at the top again.
    EXPECT_EQ(east->vertScrollBar()->value(), 0);

    // A checked search is left out of the next run.
    digits->setCheckState(0, Qt::Checked);
    // The check box is read back from the analysis node, since the run goes by that and not by the
    // widget.
    EXPECT_TRUE(tree()->nodeOf(digits)->checked);
}

// A search of type "RP PCRE2" whose match ends before it starts (\K called from a look-ahead) ended
// the program from inside the line-search library. Loaded from a saved analysis and run, it finds
// its line and the searches beside it theirs.
TEST_F(RegexWindowFastTest, ALoadedLibrarySearchWhoseMatchEndsBeforeItStartsRunsWithTheOthers)
{
    QTemporaryDir folder;
    auto buffer = logBuffer(folder, "ERROR 12 ab\nINFO 3 ok\nERROR 45 net\n");
    // The searches of type 2 need the line-search library, and the buffer is told where to find
    // it. The folder comes from the build as a macro.
    buffer->setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    window->setDynamicBuffer(buffer);
    // The angle brackets and the ampersand are escaped because the pattern goes straight into XML.
    // In "ERROR 12 ab" the a stands at 9, so the match ends at 10. The look-ahead calls the group
    // s, which reads the b, and \K then moves the start to 11, one beyond the end.
    QByteArray library = searchRecord("called", "(?(DEFINE)(?&lt;s&gt;b\\K))a(?=(?&amp;s))");
    // searchRecord writes type 0, so the type is changed in the finished text. The third search
    // keeps 0 and shows that the two kinds get on with each other in one run.
    library.replace("<searchType>0</searchType>", "<searchType>2</searchType>");
    QByteArray plain = searchRecord("errors", "ERROR");
    plain.replace("<searchType>0</searchType>", "<searchType>2</searchType>");
    loadFileHolding(folder.filePath(QStringLiteral("called.xml")),
                    analysisFile(library + plain + searchRecord("inProcess", "INFO")));
    ASSERT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    ASSERT_EQ(rootFile()->NodeCount(), 3);
    ASSERT_EQ(tree()->nodeOf(rootFile()->Node(0))->getSearchDescriptor()->getSearchType(), 2);

    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    // Collects the text of the hits of the search at the given position under "Root File". The
    // searches have no mapping, so the lines come back as they stand in the log.
    const auto texts = [this](int node) {
        QStringList lines;
        for (const auto& hit : tree()->nodeOf(rootFile()->Node(node))->getSearchDescriptor()->getResults())
            lines.append(hit->lineDesc->lineText);
        return lines;
    };
    EXPECT_EQ(texts(0), QStringList{QStringLiteral("ERROR 12 ab")});
    EXPECT_EQ(texts(1), (QStringList{QStringLiteral("ERROR 12 ab"), QStringLiteral("ERROR 45 net")}));
    EXPECT_EQ(texts(2), QStringList{QStringLiteral("INFO 3 ok")});
}

// Keeps two failures apart: a pattern that never compiled was told when it was applied and is
// passed over in silence, while one that breaks during a run is told then.
TEST_F(RegexWindowFastTest, ARunPassesOverAPatternThatNeverCompiledWithoutAnErrorLine)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n"));
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    TreeViewNode* topLevel = addAndApply(rootFile(), QStringLiteral("top"), QStringLiteral("(unclosed"));
    TreeViewNode* below = addAndApply(errors, QStringLiteral("below"), QStringLiteral("[unclosed"));
    // Each was told in its own box when it was applied.
    ASSERT_EQ(modal->messages.size(), 2);

    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    // Still the two boxes from the Apply of each pattern; the run added none.
    EXPECT_EQ(modal->messages.size(), 2);
    auto* prefs = MainWindowPreferencesState::getInstance();
    // The error colour is how the run speaks of them, on the top level as well as further down.
    // The search beside them is not held up.
    for (TreeViewNode* failed : {topLevel, below}) {
        ASSERT_TRUE(failed->HasTextColor()) << qPrintable(failed->Text());
        EXPECT_EQ(failed->TextColor(), prefs->getRegexTreeErrorResultsColor(-1))
            << qPrintable(failed->Text());
        EXPECT_TRUE(tree()->nodeOf(failed)->getSearchDescriptor()->getResults().isEmpty());
    }
    EXPECT_EQ(errors->TextColor(), prefs->getRegexTreeGoodResultsColor(-1));
    EXPECT_EQ(tree()->nodeOf(errors)->getSearchDescriptor()->getResults().size(), 2);

    // One that compiles as written and that the variables make unable to is news: its box says so,
    // and the search goes on with the form it compiled before, which finds nothing.
    window->varTable->setUserVariable(QStringLiteral("$open"), QStringLiteral("("));
    // As written the pattern compiles, since $ is just the end of a line there. Replacing the name
    // by its value gives "disk=(".
    TreeViewNode* made = addAndApply(rootFile(), QStringLiteral("made"), QStringLiteral("disk=$open"));
    ASSERT_EQ(modal->messages.size(), 2);
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    ASSERT_EQ(modal->messages.size(), 3);
    EXPECT_EQ(modal->messages[2].title, UserErrorMessageDialog::kTitle);
    // The position is an offset into the pattern as it reads after the replacement: "disk=(" has 6
    // characters, and the missing parenthesis is noticed at their end.
    EXPECT_EQ(modal->messages[2].message,
              QStringLiteral("missing closing parenthesis encoutered at charcacter: 6 of pattern: disk=("));
    // Coloured as finding nothing and not as an error, because the search did run, with its
    // earlier form.
    EXPECT_EQ(made->TextColor(), prefs->getRegexTreeNoResultsColor(-1));
}

// Shows that the replacement of a variable's name in a search below another is lasting: the
// pattern itself changes, on the screen and in the file.
TEST_F(RegexWindowFastTest, ASearchBelowKeepsTheValueItsParentsMappingPutInItsPatternAndSavesIt)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "alpha 12 beta 9\nalpha 7 beta 7\ngamma 7\n"));
    // The parent's first group goes into $w: the last hit's, 7, is its value after the mapping.
    TreeViewNode* parent = addAndApply(rootFile(), QStringLiteral("alpha"), QStringLiteral("alpha (\\d+)"));
    auto assigned = std::make_shared<OperationDescriptor>();
    // The name of the variable to be set goes into the record's inputBase; the action's text just
    // shows it.
    assigned->inputBase = QStringLiteral("$w");
    setMappingAction(QStringLiteral("$1"), QStringLiteral("var(,$w,,-1)"), assigned);
    window->applySearchToHierarchyTreeView();
    // By the time this search runs, its parent's hits have set $w to 12 and then to 7. It
    // therefore looks for "beta 7", which the second line has and the first, with beta 9, does
    // not.
    TreeViewNode* child = addAndApply(parent, QStringLiteral("beta"), QStringLiteral("beta $w"));

    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    EXPECT_EQ(window->varTable->checkForVar(QStringLiteral("$w")), QStringLiteral("7"));
    tree()->SelectNode(child);
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("beta 7"));
    // The pane was loaded from the changed pattern, so there is no difference left to apply.
    EXPECT_FALSE(top()->applyPending());
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 1"));

    const QString path = folder.filePath(QStringLiteral("analysis.xml"));
    ASSERT_TRUE(window->saveXmlSearchFile(path));
    EXPECT_TRUE(fileBytes(path).contains("<searchDetails>beta 7</searchDetails>"));
    EXPECT_FALSE(fileBytes(path).contains("beta $w"));

    // Run on the search itself, its field shows the value as soon as the run is over; a later run
    // finds no name left.
    window->setRegexSearchDetailsText(QStringLiteral("beta $w"));
    window->applySearchToHierarchyTreeView();
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("beta 7"));
    EXPECT_FALSE(top()->applyPending());
    // Were the name still in the pattern, this 9 would lead to the line with beta 9. The pattern
    // reads "beta 7" by now, so the hit below is the same as before.
    window->varTable->setMappingValue(QStringLiteral("$w"), u"9");
    window->runCmdForSelectedNode();
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("beta 7"));
    const auto& hits = tree()->nodeOf(child)->getSearchDescriptor()->getResults();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0]->lineDesc->lineText, QStringLiteral("alpha 7 beta 7"));
}

// The run works in the background, but the box belongs to the window. The run waits until it has
// been answered.
TEST_F(RegexWindowFastTest, APatternTheVariablesBreakIsToldInItsBoxWhileTheRunWaits)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n"));
    // A comment holds the name, so each pattern compiles as written.
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    TreeViewNode* below = addAndApply(errors, QStringLiteral("below"), QStringLiteral("disk(?#$close)"));
    TreeViewNode* net = addAndApply(rootFile(), QStringLiteral("net"), QStringLiteral("net(?#$close)"));
    // The value ends the comment too early: "disk(?#$close)" turns into "disk(?#))", where the
    // first parenthesis closes the comment and the second has no partner.
    window->varTable->setUserVariable(QStringLiteral("$close"), QStringLiteral(")"));
    ASSERT_TRUE(modal->messages.isEmpty());
    // Each box comes while the progress window is up and before the run has ended.
    QList<bool> duringRun;
    // Looks through the top-level windows for the progress window and notes whether it was up with
    // its run not yet done at the moment of the box.
    modal->onShowMessage = [&](const MessageDialogRequest&) {
        bool running = false;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* progress = dynamic_cast<ResultsProgress*>(shown))
                running = running || (progress->isVisible() && !progress->msgDesc->isDone());
        // One entry per box, so the list below also checks that there were exactly two.
        duringRun.append(running);
    };

    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
    ASSERT_EQ(modal->messages.size(), 2);
    for (const MessageDialogRequest& box : modal->messages) {
        EXPECT_EQ(box.title, UserErrorMessageDialog::kTitle);
        EXPECT_EQ(box.actionCaption, UserErrorMessageDialog::kButtonCaption);
    }
    // The file's searches are readied first, then the searches below them.
    EXPECT_EQ(
        modal->messages[0].message,
        QStringLiteral("unmatched closing parenthesis encoutered at charcacter: 7 of pattern: net(?#))"));
    // The offsets point at the parenthesis left over: counted from 0 it is character 7 of
    // "net(?#))" and character 8 of "disk(?#))".
    EXPECT_EQ(
        modal->messages[1].message,
        QStringLiteral("unmatched closing parenthesis encoutered at charcacter: 8 of pattern: disk(?#))"));
    EXPECT_EQ(duringRun, QList<bool>({true, true}));
    // Each search went on with the form it compiled before.
    EXPECT_EQ(tree()->nodeOf(net)->getSearchDescriptor()->getResults().size(), 1);
    // As applied, the comment adds nothing to the pattern, so the searches look for "disk" and
    // "net" and find a line each.
    EXPECT_EQ(tree()->nodeOf(below)->getSearchDescriptor()->getResults().size(), 1);
    tree()->SelectNode(below);
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("disk(?#))"));
    tree()->SelectNode(net);
    // The two differ afterwards. The search below another has taken over the text with the value
    // in it, while the one directly under "Root File" still shows the name.
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("net(?#$close)"));
}

// A Cancel ends the script that is running but does not silence what later searches have to tell.
TEST_F(RegexWindowFastTest, ABoxAPatternAsksForAfterACancelIsShownAsAnyOther)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n"));
    // The search's mapping runs a script that ends only with the run's Cancel.
    addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    // Set on $0, the whole match, and looping for good. The run is thus certain to be in this
    // mapping when the button is pressed.
    auto endless = std::make_shared<OperationDescriptor>();
    endless->inputBase = QStringLiteral("While True\nWend");
    setMappingAction(QStringLiteral("$0"), QStringLiteral("script(,,,-1)"), endless);
    window->applySearchToHierarchyTreeView();
    TreeViewNode* errors = tree()->SelectedNode();
    addAndApply(errors, QStringLiteral("below"), QStringLiteral("disk(?#$close)"));
    // Set after the Apply, so the pattern compiled as written and breaks only in the run.
    window->varTable->setUserVariable(QStringLiteral("$close"), QStringLiteral(")"));

    bool mappingRan = false;
    modal->onShowModal = [&](QWidget* shown) {
        // Setting a callback replaces the one before, so the record of error dialogs is kept up by
        // this call.
        onShown(shown);
        auto* progress = dynamic_cast<ResultsProgress*>(shown);
        if (!progress)
            return;
        mappingRan = QTest::qWaitFor(
            [progress] { return progress->msgDesc->phase() == ProgressMsgDesc::Phase::Mapping; }, 60000);
        // Pressed once the mapping has begun; before that, the click would meet another part of
        // the run.
        progress->cancelButton()->click();
        progressClosedByRun = QTest::qWaitFor([progress] { return !progress->isVisible(); }, 60000);
    };
    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(mappingRan);
    ASSERT_TRUE(progressClosedByRun);
    // The Cancel stopped the script; the search below, run in full, told its pattern.
    QStringList boxes;
    // Sorted by title, so just the boxes about patterns are compared, and other messages do not
    // matter.
    for (const MessageDialogRequest& box : modal->messages)
        if (box.title == UserErrorMessageDialog::kTitle)
            boxes.append(box.message);
    EXPECT_EQ(boxes,
              QStringList({QStringLiteral(
                  "unmatched closing parenthesis encoutered at charcacter: 8 of pattern: disk(?#))")}));
}

// Every compile of a run that fails is told in a box of its own: a text that fails again after a
// later variable is told again, the run waiting on each box.
TEST_F(RegexWindowFastTest, EveryFailingCompileOfARunIsToldInABoxOfItsOwn)
{
    // The log hardly matters here; what is counted are the attempts to compile the pattern.
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\n"));
    TreeViewNode* search = addAndApply(rootFile(), QStringLiteral("joined"), QStringLiteral("$q$p"));
    // The order in which the variables are set is the order in which the boxes below follow. The
    // last two do not occur in the pattern.
    for (const auto& [name, value] : {std::pair{"$q", "("}, {"$p", "ok"}, {"$n", "$N"}, {"$m", "M"}})
        window->varTable->setUserVariable(QString::fromLatin1(name), QString::fromLatin1(value));
    ASSERT_TRUE(modal->messages.isEmpty());

    tree()->SelectNode(rootFile());
    window->runCmdForSelectedNode();
    ASSERT_TRUE(progressClosedByRun);
    QStringList told;
    for (const MessageDialogRequest& box : modal->messages) {
        EXPECT_EQ(box.title, UserErrorMessageDialog::kTitle);
        told.append(box.message);
    }
    const QString missing =
        QStringLiteral("missing closing parenthesis encoutered at charcacter: %1 of pattern: %2");
    // One box for each of the four variables. After $q the pattern reads "($p", after $p it reads
    // "(ok", and with $n and $m it stays that way but is compiled and told again. Both texts are 3
    // characters long, which is the position given.
    EXPECT_EQ(
        told,
        QStringList({missing.arg(3).arg(QStringLiteral("($p")), missing.arg(3).arg(QStringLiteral("(ok")),
                     missing.arg(3).arg(QStringLiteral("(ok")), missing.arg(3).arg(QStringLiteral("(ok"))}));
    // The search went on with the pattern as it compiled when it was applied.
    EXPECT_EQ(tree()->nodeOf(search)->getSearchDescriptor()->getRgxCode()->pattern(), QStringLiteral("$q$p"));
    EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
}

// A Cancel during a mapping stops the script running and every script after it, each told as the
// failure of its line; every other action runs on every line. So no line is left unmapped without
// a word, whenever the Cancel comes. Closing the window instead ends the whole run.
TEST_F(RegexWindowFastTest, ACancelDuringAMappingLeavesEachLineMappedOrCarryingItsError)
{
    // Eight lines that differ in their number alone. The script below picks out the third one by
    // its digit.
    QByteArray log;
    for (int i = 1; i <= 8; ++i)
        log += "line " + QByteArray::number(i) + " ok\n";
    struct Case
    {
        const char* why;
        bool closeTheWindow;
    };
    const Case cases[] = {{"Cancel", false}, {"closing the window", true}};
    for (const Case& c : cases) {
        QTemporaryDir folder;
        // A new window for each case, as the second one closes its own. Pointers into the earlier
        // tree end with it.
        window = std::make_unique<RegexWindowFast>();
        window->show();
        errorDialogs.clear();
        window->setDynamicBuffer(logBuffer(folder, log));
        tree()->SelectNode(rootFile());
        window->addToHierarchyTreeView();
        window->setRegexSearchSummaryText(QStringLiteral("lines"));
        window->setRegexSearchDetailsText(QStringLiteral("line \\d ok"));
        // On the whole line: upper case, then a script that loops a while, for good on line 3, and
        // appends "!".
        auto script = std::make_shared<OperationDescriptor>();
        script->amount = QStringLiteral("bang");
        // The text of the group as it is by then comes in as CurExpStr. Without a 3 in it the loop
        // ends after 200,000 rounds, long enough for a Cancel to fall into it; with a 3 the second
        // condition keeps it going for good.
        script->inputBase = QStringLiteral("Dim s As String = Input(\"CurExpStr\")\n"
                                           "Dim i As Integer\n"
                                           "While i < 200000 Or InStr(s, \"3\") > 0\n"
                                           "i = i + 1\n"
                                           "Wend\n"
                                           "Print(s + \"!\")");
        DesktopTreeView* view = window->getRegexSearchActionText();
        view->RemoveAllNodes();
        auto* root = new TreeViewNode(AnalysisTreeConverter::kMappingsText);
        auto* group = new TreeViewNode(QStringLiteral("$0"));
        auto* toUpper = new TreeViewNode(QStringLiteral("upp"));
        auto* bang = new TreeViewNode(QStringLiteral("script(bang)"));
        bang->setItemData(QVariant::fromValue(script));
        group->AppendNode(toUpper);
        group->AppendNode(bang);
        root->AppendNode(group);
        view->AppendNode(root);
        window->applySearchToHierarchyTreeView();
        TreeViewNode* lines = tree()->SelectedNode();

        bool closedByRun = false;
        modal->onShowModal = [&](QWidget* shown) {
            onShown(shown);
            auto* progress = dynamic_cast<ResultsProgress*>(shown);
            if (!progress)
                return;
            ASSERT_TRUE(QTest::qWaitFor(
                [progress] { return progress->msgDesc->phase() == ProgressMsgDesc::Phase::Mapping; }, 60000));
            // The same moment in both cases, while lines are being mapped, with two different ways
            // to stop.
            if (c.closeTheWindow) {
                modal->messageAnswers.push_back(MessageDialogButton::Alternate);
                window->close();
            } else {
                progress->cancelButton()->click();
            }
            closedByRun = QTest::qWaitFor([progress] { return !progress->isVisible(); }, 60000);
        };
        tree()->SelectNode(rootFile());
        window->runCmdForSelectedNode();
        ASSERT_TRUE(closedByRun) << c.why;
        // When the window closes, there is no one left to tell, so the outcome of the lines is not
        // looked at in this case.
        if (c.closeTheWindow) {
            EXPECT_TRUE(window->isClosed());
            // The script the end stopped goes with the run, untold.
            EXPECT_TRUE(errorDialogs.isEmpty()) << qPrintable(errorDialogs.join(u'\n'));
            continue;
        }
        ASSERT_EQ(errorDialogs.size(), 1) << c.why;
        const QStringList told = errorDialogs[0].split(u'\n', Qt::SkipEmptyParts);
        const SearchResults& hits = tree()->nodeOf(lines)->getSearchDescriptor()->getResults();
        ASSERT_EQ(hits.size(), 8);
        QStringList stopped;
        for (int i = 1; i <= 8; ++i) {
            const QString text = hits[i - 1]->lineDesc->lineText;
            const QString upper = QStringLiteral("LINE %1 OK").arg(i);
            if (stopped.isEmpty() && text == upper + QStringLiteral("!"))
                continue;
            // From the first line its script did not map on, none is: the upper case ran all the
            // same, and each line says why.
            EXPECT_EQ(text, upper) << i;
            stopped.append(
                QStringLiteral(
                    "Mapping Error <The script bang was cancelled> CMD: script Match: %1 String<0:8> :: %1")
                    .arg(upper));
        }
        // Line 3's script ends only so.
        EXPECT_GE(stopped.size(), 6);
        // The window's error dialog, whose first lines are those of the first lines stopped.
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told[0], ResultsProgress::errorSummary(stopped.size()));
        // The summary gives the full number, while the dialog lists no more than kShownErrors
        // lines. mid() gives fewer when there are fewer, so the comparison holds for both.
        EXPECT_EQ(told.mid(1), stopped.mid(0, ResultsProgress::kShownErrors));
    }
}

// What is typed and what is applied are two things. A run uses the second and must not load the
// panes again over the first.
TEST_F(RegexWindowFastTest, ARunKeepsTheEditsNotAppliedYetAndShowsTheAppliedSearchsHits)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\nWARN 7\n"));
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    tree()->SelectNode(rootFile());
    window->addToHierarchyTreeView();
    // This node has no search of its own yet. It covers the case where the run has nothing applied
    // to work with.
    TreeViewNode* unapplied = tree()->SelectedNode();
    struct Case
    {
        TreeViewNode* node;
        const char* why;
        QString results;
    };
    const Case cases[] = {
        {errors, "an applied search with a new pattern typed", QStringLiteral("Results: 2")},
        {unapplied, "a search added and typed, never applied", QStringLiteral("Results: 0")},
    };
    for (const Case& c : cases) {
        tree()->SelectNode(c.node);
        edit(QStringLiteral("typed"), QStringLiteral("WARN (\\d+)"), QStringLiteral("r"), 0,
             QStringLiteral("typed>"));
        // The texts were set by the program and not by key presses, so the state of the Apply
        // button is brought up to date by hand.
        window->refreshApplyState();
        ASSERT_TRUE(top()->applyPending()) << c.why;
        window->runCmdForSelectedNode();
        EXPECT_TRUE(progressClosedByRun) << c.why;
        // The run used what was applied; what was typed is still there to apply.
        EXPECT_EQ(window->getRegexSearchSummaryText(), QStringLiteral("typed")) << c.why;
        EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("WARN (\\d+)")) << c.why;
        EXPECT_EQ(window->getRegexReplaceDetailsText(), QStringLiteral("r")) << c.why;
        EXPECT_EQ(shownRecord()->amount, QStringLiteral("typed>")) << c.why;
        EXPECT_TRUE(top()->applyPending()) << c.why;
        // 2 are the hits of the applied "ERROR (\d+)". The typed "WARN (\d+)" would have given 1.
        EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), c.results) << c.why;
    }
    // Applied, the panes follow the search after a run as before.
    window->applySearchToHierarchyTreeView();
    // The search last selected has its typed pattern applied now and finds the one WARN line.
    window->runCmdForSelectedNode();
    EXPECT_FALSE(top()->applyPending());
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("WARN (\\d+)"));
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 1"));

    // The button does not decide: a pattern retyped in other letter case shows applied, and the
    // run keeps it all the same.
    window->setRegexSearchDetailsText(QStringLiteral("warn (\\d+)"));
    // The button takes the two spellings for equal. A run that asked the button whether to load
    // the panes would lose the new spelling.
    ASSERT_FALSE(top()->applyPending());
    window->runCmdForSelectedNode();
    EXPECT_EQ(window->getRegexSearchDetailsText(), QStringLiteral("warn (\\d+)"));
    EXPECT_FALSE(top()->applyPending());
}

// A report's lines were put there by runs and cannot be found again in the log, so an Apply must
// not throw them away. An ordinary search gets its hits back with its next run.
TEST_F(RegexWindowFastTest, ApplyOnAReportKeepsTheLinesItHoldsAndASearchStartsAfresh)
{
    QTemporaryDir folder;
    window->setDynamicBuffer(logBuffer(folder, "ERROR 12 disk\nINFO 3 ok\nERROR 45 net\n"));
    TreeViewNode* errors = addAndApply(rootFile(), QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"));
    // Applied without a pattern, as a mere place for collected lines.
    TreeViewNode* report = addAndApply(reports(), QStringLiteral("collected"), QString());
    tree()->SelectNode(errors);
    window->runCmdForSelectedNode();
    ASSERT_EQ(tree()->nodeOf(errors)->getSearchDescriptor()->getResults().size(), 2);
    // The lines the reports of the runs put into the report.
    auto& held = tree()->nodeOf(report)->getSearchDescriptor()->getResults();
    held.append(
        std::make_shared<SearchDescriptor>(*tree()->nodeOf(errors)->getSearchDescriptor()->getResults()[0]));
    held.append(
        std::make_shared<SearchDescriptor>(*tree()->nodeOf(errors)->getSearchDescriptor()->getResults()[1]));

    // A filter for the collected lines: Apply keeps them, Run keeps those that match.
    tree()->SelectNode(report);
    edit(QStringLiteral("collected"), QStringLiteral("net"));
    window->applySearchToHierarchyTreeView();
    EXPECT_EQ(tree()->nodeOf(report)->getSearchDescriptor()->getSearchDetails(), QStringLiteral("net"));
    EXPECT_EQ(tree()->nodeOf(report)->getSearchDescriptor()->getResults().size(), 2);
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 2"));
    window->runCmdForSelectedNode();
    const SearchResults& kept = tree()->nodeOf(report)->getSearchDescriptor()->getResults();
    // The run on a report goes through the lines it holds and keeps those that match: of the two,
    // the one with "net".
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0]->lineDesc->lineText.contains(QStringLiteral("45 net")));

    // A search finds its hits again at the next run: Apply starts it afresh.
    tree()->SelectNode(errors);
    edit(QStringLiteral("errors"), QStringLiteral("ERROR 4(\\d)"));
    window->runCmdForSelectedNode();
    // The new pattern has been typed but not applied, so this run still finds both lines.
    ASSERT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 2"));
    window->applySearchToHierarchyTreeView();
    EXPECT_TRUE(tree()->nodeOf(errors)->getSearchDescriptor()->getResults().isEmpty());
    // The results pane goes on showing the last run's hits.
    EXPECT_EQ(window->EastContainerInst()->ResultsLabel()->text(), QStringLiteral("Results: 2"));
    // The list on the screen is left alone although the search itself has no hits any more. It
    // changes with the next run or selection.
    EXPECT_EQ(window->EastContainerInst()->resultsView()->resultCount(), 2);
}

// The pane handles the arrow keys itself, so its steps have to stop at the ends of the bars, and
// other keys have to be left to others.
TEST_F(RegexWindowFastTest, ThePanesArrowKeysStepTheBarsWithinTheirRangesAlsoBeforeTheFirstRun)
{
    RAWEastContainerFast* east = window->EastContainerInst();
    ASSERT_EQ(east->resultsView()->resultCount(), 0);
    QScrollBar* horizontal = east->horzScrollBar();
    QScrollBar* vertical = east->vertScrollBar();
    // Without results the bars have nothing to scroll, so they are given small ranges by hand: 0
    // to 2 across and 0 to 1 down.
    horizontal->setRange(0, 2);
    vertical->setRange(0, 1);
    struct Step
    {
        int key;
        int horizontal;
        int vertical;
    };
    // Each row gives the key and where both bars stand after it. The first Left finds the bar at 0
    // and the third Right finds it at 2; in neither case does it move. The other bar must stay
    // where it was each time.
    const Step steps[] = {
        {Qt::Key_Left, 0, 0},  {Qt::Key_Right, 1, 0}, {Qt::Key_Right, 2, 0},
        {Qt::Key_Right, 2, 0}, {Qt::Key_Left, 1, 0},  {Qt::Key_Up, 1, 0},
        {Qt::Key_Down, 1, 1},  {Qt::Key_Down, 1, 1},  {Qt::Key_Up, 1, 0},
    };
    for (const Step& step : steps) {
        // True also at the end of the range: the key has been dealt with, even if nothing moved.
        EXPECT_TRUE(east->Event_KeyDown(step.key)) << step.key;
        EXPECT_EQ(horizontal->value(), step.horizontal) << step.key;
        EXPECT_EQ(vertical->value(), step.vertical) << step.key;
    }
    // The bars' values reach the viewer as any scroll does.
    EXPECT_EQ(window->getSearchResultsListBox()->currentHScrollValue, 1);
    for (int key : {Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Return, Qt::Key_A})
        EXPECT_FALSE(east->Event_KeyDown(key)) << key;
    // The keys refused have moved nothing; both bars stand where the last arrow left them.
    EXPECT_EQ(horizontal->value(), 1);
    EXPECT_EQ(vertical->value(), 0);
}

// The order of the tab stops depends on how the widgets were put together, so moving one in the
// code can change it unnoticed.
TEST_F(RegexWindowFastTest, TabGoesFromTheWrapBoxThroughTheViewerAndBothScrollBarsIntoTheFindBar)
{
    RAWEastContainerFast* east = window->EastContainerInst();
    // The tab stops in the order Tab walks them, from the Wrap box on.
    QList<QWidget*> stops;
    QWidget* widget = east->wrapCheckBox();
    // The focus chain is a ring through all the widgets of the window, also those that Tab passes
    // over. Just the visible, enabled ones that accept Tab are gathered. The walk ends after five
    // of them or when it is back at its start, so it cannot go round for ever.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window.get()) &&
            widget->isEnabled())
            stops << widget;
        widget = widget->nextInFocusChain();
    } while (stops.size() < 5 && widget != east->wrapCheckBox());
    ASSERT_EQ(stops.size(), 5);
    EXPECT_EQ(stops.mid(0, 4), (QList<QWidget*>{east->wrapCheckBox(), east->dynamicResultsViewerInst(),
                                                east->vertScrollBar(), east->horzScrollBar()}));
    // The fifth stop may be any control of the find bar, so the order inside it can change without
    // this test.
    EXPECT_TRUE(east->ResultsSummarySearchContainerInst()->isAncestorOf(stops.at(4)));
    // A bar that has the focus steps with its own arrow keys, the way the results go.
    struct Step
    {
        QScrollBar* bar;
        Qt::Key key;
        int value;
    };
    QScrollBar* vertical = east->vertScrollBar();
    QScrollBar* horizontal = east->horzScrollBar();
    // Given a range by hand, since without results there would be no room to step in.
    vertical->setRange(0, 5);
    horizontal->setRange(0, 5);
    const Step steps[] = {
        {horizontal, Qt::Key_Right, 1}, {horizontal, Qt::Key_Right, 2}, {horizontal, Qt::Key_Left, 1},
        {vertical, Qt::Key_Down, 1},    {vertical, Qt::Key_Up, 0},
    };
    for (const Step& step : steps) {
        // The key goes to the bar itself, unlike in the test before, where the pane was asked to
        // handle it.
        step.bar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(step.bar, step.key);
        EXPECT_EQ(step.bar->value(), step.value) << step.bar->objectName().toStdString() << " " << step.key;
    }
    EXPECT_EQ(window->getSearchResultsListBox()->currentHScrollValue, 1);
    // The divider and the labels can be reached with the mouse or not at all; as tab stops they
    // would lengthen the way for nothing.
    EXPECT_EQ(east->searchResultsSplitter()->focusPolicy() & Qt::TabFocus, 0);
    for (QLabel* label : {east->ResultsLabel(), east->totalRegexOpsLabel(), east->totalActionsOpsLabel(),
                          east->deltaTimeLabel()})
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
}

// The dialog writes its choice into the format it is handed, whatever the user presses in the end.
// Only its return value says whether that choice counts.
TEST_F(RegexWindowFastTest, TheFontDialogAppliesOnlyWhatOkChose)
{
    DynamicResultsViewer* viewer = window->getSearchResultsListBox();
    const QString before = viewer->getFontName();
    bool answer = false;
    // Stands in for the dialog and fills the format before it answers, in both calls. It refers to
    // the local answer, so the guard below has to empty the static hook before this function's
    // variables are gone.
    RegexWindowFast::fontDialog = [&](RegexWindowFast&, FormatDesc& format) {
        format.fontName = QStringLiteral("Chosen Mono");
        format.fontSize = 17;
        format.fCol = Color(1, 2, 3);
        format.bCol = Color(4, 5, 6);
        return answer;
    };
    auto restore = qScopeGuard([] { RegexWindowFast::fontDialog = {}; });
    window->AddMenuHandlers();
    EXPECT_TRUE(window->menuBarOfWindow()->Child(QStringLiteral("FontMenuItem"))->isEnabled());
    // Handled, therefore true, even though the dialog was cancelled and the font stays as it was.
    EXPECT_TRUE(window->_FontMenuItem_Action());
    EXPECT_EQ(viewer->getFontName(), before);
    answer = true;
    // The same choice once more, now with OK: the font's name and both colours reach the viewer.
    window->_FontMenuItem_Action();
    EXPECT_EQ(viewer->getFontName(), QStringLiteral("Chosen Mono"));
    EXPECT_EQ(viewer->foreColor, Color(1, 2, 3));
    EXPECT_EQ(viewer->backColor, Color(4, 5, 6));
}
