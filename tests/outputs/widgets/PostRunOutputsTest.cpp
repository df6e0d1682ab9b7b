/*
 * Drives table, system command and report generation, and the report editor, through real widgets
 * against a test host, and checks the windows, message boxes and results left behind. Most tests
 * set the host's mapping texts, pass in search results and then look at the host's table register,
 * the changed results or the report nodes. Hooks on the modal service run while a box or modal
 * window is up, so a test can see the state at that moment or press a button. The editor tests
 * fill the host's file tree with report actions before the editor is built, because its list is
 * taken at opening.
 */
#include "OutputsWidgetsSupport.h"

#include "actions/ReportActionTreeNode.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "model/MappingActionTreeNode.h"
#include "outputs/PostRunCommand.h"
#include "outputs/ReportGeneration.h"
#include "outputs/SystemCommandGeneration.h"
#include "outputs/TableCommand.h"
#include "outputs/TableGeneration.h"
#include "outputs/widgets/ActionTableWindow.h"
#include "outputs/widgets/PostRunOutputs.h"
#include "outputs/widgets/ReportEditorWindow.h"
#include "outputs/widgets/SystemCommandProgress.h"
#include "platform/widgets/TestModalService.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace OutputFixtures;

namespace {

// Headers and arguments are lists split by semicolons that pair up by position: "time;item" with
// "$1;$2" puts group 1 under time and group 2 under item.
QString table(const QString& name, const QString& headers, const QString& arguments)
{
    return actionText("table", name, headers, arguments);
}

// The command takes the place a table's name has; the last two parts stay empty.
QString sysc(const QString& command)
{
    return actionText("sysc", command, "", "");
}

// Gives null when the title is not registered, when its window has been deleted (the register
// holds QPointers) or when the widget is of another type, so callers assert before using it.
ActionTableWindow* tableOf(TestOutputsHost& host, const QString& title)
{
    return qobject_cast<ActionTableWindow*>(host.tables.value(title).data());
}

// Member order matters: the host is destroyed first, so the table windows it closes go while the
// modal service is still in place.
class PostRunTest : public ::testing::Test
{
protected:
    ScopedModalService modal;
    TestOutputsHost host;
};

} // namespace

TEST_F(PostRunTest, TablesOpenOncePerNameAndARunRefillsTheOpenWindow)
{
    host.texts = {table("T1", "time;item", "$1;$2"), "$1", table("T2", "all", "$0")};
    // The pattern splits "10 a" into $1 = 10 and $2 = a, so T1 gets two rows and cell (1, 1) is
    // the "b" of the second result. The bare "$1" among the texts is no table command and opens
    // nothing, hence two windows.
    PostRunOutputs::generateTables(host, hits({"10 a", "11 b"}, "^(\\d+) (\\w)"));
    ActionTableWindow* t1 = tableOf(host, "Table: T1");
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(tableOf(host, "Table: T2"), nullptr);
    EXPECT_EQ(host.tables.size(), 2);
    EXPECT_TRUE(t1->isVisible());
    EXPECT_EQ(t1->tableModel()->RowCount(), 2);
    EXPECT_EQ(t1->tableModel()->CellTextAt(1, 1), "b");

    // Stands in for a user dragging a column, so that the refill below has a width to reset.
    t1->resultsListBox()->horizontalHeader()->resizeSection(0, 77);
    host.texts = {table("T1", "only", "$2")};
    PostRunOutputs::generateTables(host, hits({"12 c"}, "^(\\d+) (\\w)"));
    EXPECT_EQ(tableOf(host, "Table: T1"), t1) << "the open window is reused";
    EXPECT_EQ(t1->tableModel()->ColumnCount(), 1);
    EXPECT_EQ(t1->tableModel()->CellTextAt(0, 0), "c");
    EXPECT_EQ(t1->ColumnWidths(), "*") << "widths the user set return to equal shares";

    // After this close t1 serves only as an address to compare; the next run must register a
    // different window under the same title.
    t1->close();
    PostRunOutputs::generateTables(host, hits({"12 c"}, "^(\\d+) (\\w)"));
    ActionTableWindow* reopened = tableOf(host, "Table: T1");
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened, t1);
    EXPECT_TRUE(modal->messages.isEmpty());

    // A name holding a comma is found again by it like any other.
    host.texts = {table("a,b", "first", "$1")};
    PostRunOutputs::generateTables(host, hits({"13 d"}, "^(\\d+) (\\w)"));
    ActionTableWindow* comma = tableOf(host, "Table: a,b");
    ASSERT_NE(comma, nullptr);
    EXPECT_EQ(comma->windowTitle(), "Table: a,b");
    // The second run must land in the same window: its first cell changes from 13 to 14.
    PostRunOutputs::generateTables(host, hits({"14 e"}, "^(\\d+) (\\w)"));
    EXPECT_EQ(tableOf(host, "Table: a,b"), comma);
    EXPECT_EQ(comma->tableModel()->CellTextAt(0, 0), "14");
    EXPECT_TRUE(modal->messages.isEmpty());
}

// Each problem is told in its own box as it happens, and the next table is made once it is dismissed.
TEST_F(PostRunTest, EachTableProblemIsShownAtOnceAndTheNextTableIsMadeAfterIt)
{
    host.texts = {table("T", "h", "$1"), table("U", "h", "$x"), table("W", "h", "$1")};
    QList<QStringList> openAtEachBox;
    // Records which tables are registered while each box is up. The keys are sorted because a
    // QHash gives them in no fixed order.
    modal->onShowMessage = [this, &openAtEachBox](const MessageDialogRequest&) {
        openAtEachBox.append(host.tables.keys());
        std::sort(openAtEachBox.last().begin(), openAtEachBox.last().end());
    };
    PostRunOutputs::generateTables(host, hits({"1 a"}, "^(\\d) (\\w)"));
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages[0].message, TableGeneration::kProblemPrefix + TableCommand::kBadArgumentPrefix +
                                              "$x" + TableCommand::kBadArgumentSuffix)
        << "the message alone, no table name after it";
    // U is registered although its argument "$x" is bad, and W is still absent, which shows that
    // the box came before the third table was made.
    EXPECT_EQ(openAtEachBox, QList<QStringList>({{"Table: T", "Table: U"}}));
    EXPECT_EQ(host.tables.size(), 3);
    EXPECT_TRUE(modal->modalWindows.isEmpty()) << "no gathering dialog";

    // A table whose rows stop at a result without match data keeps the rows before it, and its
    // window is not brought forward.
    ActionTableWindow* w = tableOf(host, "Table: W");
    ASSERT_NE(w, nullptr);
    // Hidden first, so that its visibility afterwards tells whether a run brought it forward.
    w->hide();
    host.texts = {table("W", "h", "$1")};
    SearchResults stops = hits({"1 a", "2 b"}, "^(\\d) (\\w)");
    // This last result carries no match data, so "$1" cannot be filled from it: the two rows
    // before it stay and the run ends in a message.
    stops.append(line(4));
    PostRunOutputs::generateTables(host, stops);
    ASSERT_EQ(modal->messages.size(), 2);
    EXPECT_EQ(modal->messages[1].message, TableGeneration::kProblemPrefix + TableGeneration::kNoMatchMessage);
    EXPECT_EQ(w->tableModel()->RowCount(), 2);
    EXPECT_FALSE(w->isVisible());
    PostRunOutputs::generateTables(host, hits({"1 a"}, "^(\\d) (\\w)"));
    EXPECT_TRUE(w->isVisible()) << "a complete table is shown";
}

TEST_F(PostRunTest, AQuickSystemCommandShowsNoWindowAndReplacesTheResults)
{
    host.texts = {sysc("echo $1")};
    SearchResults results = hits({"id=42"}, "id=(\\d+)");
    PostRunOutputs::generateSystemCmds(host, results);
    EXPECT_TRUE(modal->modalWindows.isEmpty());
    // The results passed in are overwritten with the command's output, split at newlines: echo
    // writes "42" and a newline, which gives "42" and an empty last entry.
    EXPECT_EQ(textsOf(results), QStringList({"42", ""}));
    EXPECT_TRUE(modal->messages.isEmpty());
}

TEST_F(PostRunTest, AHangingSystemCommandIsCancelledFromItsWindow)
{
    // The sleep keeps the first command running long enough for its progress window to appear.
    host.texts = {sysc("echo started; sleep 60"), sysc("echo next")};
    // Without this flag the test could pass with the hook never reached, since the checks inside
    // it would simply not run.
    bool shown = false;
    modal->onShowModal = [&shown](QWidget* w) {
        auto* progress = qobject_cast<SystemCommandProgress*>(w);
        if (!progress)
            return;
        shown = true;
        EXPECT_EQ(progress->commandTextField()->text(), "echo started; sleep 60");
        // Cancelling from inside the hook ends the first command while its window is up, and the
        // loop over the commands goes on.
        progress->cancelButton()->click();
    };
    SearchResults results = hits({"id=42"}, "id=(\\d+)");
    PostRunOutputs::generateSystemCmds(host, results);
    EXPECT_TRUE(shown);
    // The second command ran on what the cancelled one left; the cancelled one's error line told it.
    EXPECT_EQ(textsOf(results), QStringList({"next", ""}));
    EXPECT_TRUE(modal->messages.isEmpty());
}

// Only "$FILE" and the groups go into a command: any other "$" name is the shell's own.
TEST_F(PostRunTest, AnAnalysisVariableIsNotPutIntoACommand)
{
    // Only $1 is replaced, so the shell sees $who and 42. printf repeats its format for each
    // argument, giving "<shell><42>", and as no newline follows there is no empty last entry.
    host.texts = {sysc("who=shell; printf '<%s>' $who $1")};
    SearchResults results = hits({"id=42"}, "id=(\\d+)");
    PostRunOutputs::generateSystemCmds(host, results);
    EXPECT_EQ(textsOf(results), QStringList({"<shell><42>"}));
    EXPECT_TRUE(modal->messages.isEmpty());
}

// A command that cannot be formed is told in its box at once; the next command runs after it.
TEST_F(PostRunTest, ACommandThatCannotBeFormedIsShownAtOnce)
{
    host.texts = {sysc("echo first"), sysc("echo second")};
    SearchResults results;
    // A result without match data makes both commands fail to form, even though neither uses a
    // group.
    results.append(line(3));
    QList<qsizetype> resultsAtEachBox;
    modal->onShowMessage = [&](const MessageDialogRequest&) { resultsAtEachBox.append(results.size()); };
    PostRunOutputs::generateSystemCmds(host, results);
    ASSERT_EQ(modal->messages.size(), 2);
    EXPECT_EQ(modal->messages[0].message,
              SystemCommandGeneration::kFormingPrefix + SystemCommandGeneration::kNoMatchMessage);
    // Still one result at both boxes: a command that cannot be formed leaves the results as they
    // were for the next.
    EXPECT_EQ(resultsAtEachBox, QList<qsizetype>({1, 1}));
    EXPECT_EQ(textsOf(results), QStringList({"L3"}));
}

TEST_F(PostRunTest, TheProgressWindowClosesWhenTheCommandEnds)
{
    bool closedByCommand = false;
    modal->onShowModal = [&closedByCommand](QWidget* w) {
        // Waits up to 30 seconds, handling events meanwhile, for the window to go by itself;
        // nothing here presses Cancel.
        closedByCommand = QTest::qWaitFor([w] { return !w->isVisible(); }, 30000);
    };
    SystemCallActionTreeNode::Inputs inputs;
    const auto outcome = SystemCommandProgress::runCommand("sleep 0.6; echo late", "/log", inputs);
    EXPECT_TRUE(closedByCommand);
    EXPECT_TRUE(outcome.failure.isEmpty());
    EXPECT_EQ(textsOf(outcome.lines), QStringList({"late", ""}));
}

TEST_F(PostRunTest, ReportsGatherFromTheMappingTreeShown)
{
    auto alpha = addChild(host.reports, node("Alpha"));
    host.texts = {actionText("report", "Alpha", "byLines", "no")};
    // Two runs of two searches gather in line order.
    PostRunOutputs::generateReports(host, lines({1, 5}), false);
    PostRunOutputs::generateReports(host, lines({3, 7}), false);
    EXPECT_EQ(numbersOf(alpha->getSearchDescriptor()->getResults()), QList<qint64>({1, 3, 5, 7}));
    // A command without a report name, or naming a report never applied, fills nothing and says
    // nothing; the commands after it still run.
    addChild(host.reports, node("Fresh", false));
    host.texts = {actionText("report", "", "byLines", "yes"), actionText("report", "Fresh", "byLines", "yes"),
                  actionText("report", "Alpha", "byLines", "no")};
    PostRunOutputs::generateReports(host, lines({4}), false);
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_TRUE(modal->modalWindows.isEmpty());
    EXPECT_EQ(numbersOf(alpha->getSearchDescriptor()->getResults()), QList<qint64>({1, 3, 4, 5, 7}));
}

TEST_F(PostRunTest, TheReportEditorListsTheActionsAndExecuteRegeneratesThem)
{
    auto alpha = addChild(host.reports, node("Alpha"));
    auto first = addChild(host.rootFile, node("first"));
    auto second = addChild(first, node("second"));
    // Gives a node a new mapping tree with one report action per text. Each action also gets its
    // value from the parsed command, which the tests that execute rows set up; an empty list
    // leaves a bare root.
    const auto withReports = [](const std::shared_ptr<MyTreeViewNode>& n, const QStringList& texts) {
        auto root = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
        for (const QString& text : texts) {
            auto action = std::make_shared<ReportActionTreeNode>(text);
            action->setValueFromString(PostRunCommand::readReport(text).getAsString());
            root->addSubNode(action);
        }
        n->getSearchDescriptor()->setActionDetails(root);
    };
    const QString append = actionText("report", "Alpha::From first", "byCmdsAppend::no_auto", "no");
    const QString lines2 = actionText("report", "Alpha", "byLines::auto", "no");
    withReports(first, {append});
    withReports(second, {lines2});
    first->getSearchDescriptor()->getResults() = lines({10});
    second->getSearchDescriptor()->getResults() = lines({4});

    // Built only now, after both nodes have their actions. The rows follow the tree downwards, the
    // parent's action before the child's.
    auto* editor = new ReportEditorWindow(&host);
    EXPECT_EQ(editor->windowTitle(), "Report Editor");
    QTableWidget* list = editor->availableReportListBox();
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 0)->text(), append);
    EXPECT_EQ(list->item(1, 0)->text(), lines2);
    EXPECT_EQ(editor->executeReportListBox()->rowCount(), 0);

    // Return on the editor works as Execute does. With the right-hand list empty, the actions of
    // the left-hand list are run.
    QTest::keyClick(editor, Qt::Key_Return);
    // The block, then line 4 before the first line numbered above it (the heading carries 10).
    EXPECT_EQ(textsOf(alpha->getSearchDescriptor()->getResults()), QStringList({"L4", "From first", "L10"}));
    // The list is what stood at opening; Execute again adds again.
    withReports(first, {});
    // The append row adds its heading and L10 at the end again, then the line row puts a second L4
    // ahead of the first heading, which carries 10. The first row still runs although its node has
    // no actions left.
    editor->execReportButton()->click();
    EXPECT_EQ(textsOf(alpha->getSearchDescriptor()->getResults()),
              QStringList({"L4", "L4", "From first", "L10", "From first", "L10"}));
    EXPECT_EQ(editor->executeReportListBox()->rowCount(), 0);

    editor->close();
    // Closing the editor must reach the host exactly once.
    EXPECT_EQ(host.reportEditorCloses, 1);
    delete editor;
}

TEST_F(PostRunTest, TheReportEditorIsLaidOutAsItsLayoutSays)
{
    auto first = addChild(host.rootFile, node("first"));
    auto root = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
    root->addSubNode(std::make_shared<ReportActionTreeNode>(actionText("report", "Alpha", "byLines", "no")));
    root->addSubNode(std::make_shared<ReportActionTreeNode>(actionText("report", "Beta", "byLines", "no")));
    first->getSearchDescriptor()->setActionDetails(root);
    ReportEditorWindow editor(&host);
    ASSERT_EQ(editor.size(), QSize(600, 400));
    // The parts fill the window with a margin of 20: across, 20 + 270 + 20 + 270 + 20 = 600; down,
    // 20 + 328, a gap of 12, then 20 + 20 = 400.
    EXPECT_EQ(editor.availableReportListBox()->geometry(), QRect(20, 20, 270, 328));
    EXPECT_EQ(editor.executeReportListBox()->geometry(), QRect(310, 20, 270, 328));
    EXPECT_EQ(editor.execReportButton()->geometry(), QRect(310, 360, 270, 20));
    ASSERT_EQ(editor.availableReportListBox()->rowCount(), 2);
    EXPECT_TRUE(editor.availableReportListBox()->item(0, 0)->toolTip().isEmpty()) << "no tooltip";
    // Tab goes from list to list to the button: a list passes it on instead of stepping to a cell.
    editor.show();
    editor.activateWindow();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    editor.availableReportListBox()->setFocus();
    // With a current cell and a second row beneath it, a list that kept Tab for itself would have
    // somewhere to step to, and the chain would repeat its name.
    editor.availableReportListBox()->setCurrentCell(0, 0);
    QStringList chain;
    // The name is noted before Tab is sent, so three presses visit the three widgets and the
    // fourth entry shows the wrap back to the first list.
    for (int i = 0; i < 4; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        chain << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(chain, (QStringList{"availableReportListBox", "executeReportListBox", "execReportButton",
                                  "availableReportListBox"}));
    editor.close();
}

// Execute ends at a row whose report cannot be made, with its failure shown: the rows after it are
// not regenerated.
TEST_F(PostRunTest, ExecuteEndsAtARowThatFails)
{
    auto alpha = addChild(host.reports, node("Alpha"));
    addChild(host.reports, node("Fresh", false));
    auto first = addChild(host.rootFile, node("first"));
    auto root = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
    // The failing row stands between two for Alpha, so Alpha's lines show which of them ran.
    for (const QString& text :
         {actionText("report", "Alpha", "byLines", "no"), actionText("report", "Fresh", "byLines", "no"),
          actionText("report", "Alpha", "byCmdsAppend", "no")}) {
        auto action = std::make_shared<ReportActionTreeNode>(text);
        action->setValueFromString(PostRunCommand::readReport(text).getAsString());
        root->addSubNode(action);
    }
    first->getSearchDescriptor()->setActionDetails(root);
    first->getSearchDescriptor()->getResults() = lines({4});
    ReportEditorWindow editor(&host);
    ASSERT_EQ(editor.availableReportListBox()->rowCount(), 3);
    editor.execReportButton()->click();
    // Here the report never applied does raise a box, whereas generateReports passes over such a
    // report silently.
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages[0].message.contains(ReportGeneration::kNoSearchPrefix + "Fresh"))
        << modal->messages[0].message.toStdString();
    EXPECT_EQ(numbersOf(alpha->getSearchDescriptor()->getResults()), QList<qint64>({4}))
        << "the first row's lines, and none of the third's";
    editor.close();
}
