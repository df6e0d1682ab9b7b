#include "analysis/AnalysisOutputsHost.h"
#include "AnalysisFixtures.h"
#include "analysis/AnalysisTreeConverter.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "logfile/DynamicBuffer.h"
#include "model/OperationDescriptor.h"
#include "outputs/PostRunCommand.h"
#include "outputs/ReportCommand.h"
#include "outputs/ReportGeneration.h"
#include "outputs/widgets/ActionTableWindow.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DesktopTreeView.h"
#include "platform/widgets/TestModalService.h"
#include "run/widgets/ResultsProgress.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A run in an analysis window whose mapping tree holds post-run actions: the tables, reports and
// commands come out of the run as a user would see them.
class RunOutputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        modal->onShowModal = [](QWidget* shown) {
            if (dynamic_cast<ResultsProgress*>(shown)) {
                EXPECT_TRUE(QTest::qWaitFor([shown] { return !shown->isVisible(); }, 60000));
            }
        };
        window = std::make_unique<RegexWindowFast>();
        window->setDynamicBuffer(
            fixtures::logBuffer(folder, "id=7 user=ann\nnoise\nid=9 user=bob\nid=12 user=cy\n"));
        window->show();
    }

    RegexCmdTreeView* tree() const { return window->getRegexCmdTree(); }

    static TreeViewNode* actionItem(const QString& keyword, const QString& amount, const QString& inputBase,
                                    const QString& outputBase)
    {
        auto args = std::make_shared<OperationDescriptor>();
        args->amount = amount;
        args->inputBase = inputBase;
        args->outputBase = outputBase;
        auto* item = new TreeViewNode(keyword + QLatin1Char('(') + args->getAsString() + QLatin1Char(')'));
        item->setItemData(QVariant::fromValue(args));
        return item;
    }

    // Adds a search under the item with the mapping tree Mappings / actions, applies it and
    // leaves it selected.
    TreeViewNode* addSearch(TreeViewNode* under, const QString& summary, const QString& pattern,
                            const QList<TreeViewNode*>& actions)
    {
        tree()->SelectNode(under);
        window->addToHierarchyTreeView();
        window->setRegexSearchSummaryText(summary);
        window->setRegexSearchDetailsText(pattern);
        window->setRegexReplaceDetailsText(QString());
        DesktopTreeView* mapping = window->getRegexSearchActionText();
        mapping->RemoveAllNodes();
        auto* root = new TreeViewNode(AnalysisTreeConverter::kMappingsText);
        for (TreeViewNode* action : actions)
            root->AppendNode(action);
        mapping->AppendNode(root);
        window->applySearchToHierarchyTreeView();
        return tree()->SelectedNode();
    }

    SearchResults& resultsOf(TreeViewNode* item) const
    {
        return tree()->nodeOf(item)->getSearchDescriptor()->getResults();
    }

    ScopedModalService modal;
    // The progress window's ticks come at once: a run does not wait seconds for them.
    ResultsProgress::ScopedPollPeriods quickTicks{{1, 5}};
    QTemporaryDir folder;
    std::unique_ptr<RegexWindowFast> window;
};

QStringList textsOf(const SearchResults& results)
{
    QStringList out;
    for (const auto& r : results)
        out.append(r->lineDesc->lineText);
    return out;
}

} // namespace

TEST_F(RunOutputsTest, ARunOpensItsTableAndFillsItsReport)
{
    TreeViewNode* report = addSearch(tree()->RootNode(1), "Users", "r", {});
    TreeViewNode* ids = addSearch(tree()->RootNode(0), "ids", "id=(\\d+) user=(\\w+)",
                                  {actionItem("table", "T", "user;id", "$2;$1"),
                                   actionItem("report", "users::From ids", "byCmdsAppend::no_auto", "yes")});
    window->runCmdForSelectedNode();
    ASSERT_TRUE(window->openActionTableWindows.contains("Table: T"));
    auto* table = qobject_cast<ActionTableWindow*>(window->openActionTableWindows.value("Table: T").data());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->parentRegexWin, static_cast<OutputsHost*>(&window->outputsHost()));
    ASSERT_EQ(table->tableModel()->RowCount(), 3);
    EXPECT_EQ(table->tableModel()->CellTextAt(2, 0), "cy");
    EXPECT_EQ(table->tableModel()->CellTextAt(2, 1), "12");
    EXPECT_EQ(textsOf(resultsOf(report)),
              QStringList({"From ids", "id=7 user=ann", "id=9 user=bob", "id=12 user=cy"}));
    EXPECT_TRUE(modal->messages.isEmpty());

    // A second run refills the same window; closing the analysis window closes it.
    tree()->SelectNode(ids);
    window->runCmdForSelectedNode();
    EXPECT_EQ(window->openActionTableWindows.size(), 1);
    EXPECT_EQ(window->openActionTableWindows.value("Table: T").data(), table);
    QPointer<ActionTableWindow> guard(table);
    // The searches were never saved; the user lets them go.
    modal->messageAnswers.push_back(MessageDialogButton::Alternate);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

// A report action that cannot be read ends the reports there: the one filled before it keeps its
// lines, the one after it gets none, and the failure reaches the Run command's caller, the tree's
// contextual menu, which shows it.
TEST_F(RunOutputsTest, AReportActionThatCannotBeReadEndsTheReportsThereAndIsShown)
{
    TreeViewNode* users = addSearch(tree()->RootNode(1), "Users", "r", {});
    TreeViewNode* admins = addSearch(tree()->RootNode(1), "Admins", "r", {});
    TreeViewNode* ids = addSearch(tree()->RootNode(0), "ids", "id=(\\d+) user=(\\w+)",
                                  {actionItem("report", "users", "byCmdsAppend::no_auto", "yes"),
                                   actionItem("report", "admins", "byCmdsAppend::no_auto", "yes")});
    // Typed into the mapping tree shown, between the two, and not applied: the reports read it.
    const QString unreadable = QStringLiteral("report(no separator)");
    window->getRegexSearchActionText()->RootNode(0)->InsertNode(1, new TreeViewNode(unreadable));
    modal->messages.clear();
    tree()->SelectNode(ids);
    QMenu menu;
    tree()->buildContextualMenu(menu, {});
    QAction* run = nullptr;
    for (QAction* item : menu.actions())
        if (item->text() == QStringLiteral("Run"))
            run = item;
    ASSERT_TRUE(run);
    tree()->chooseContextualMenuItem(run);
    EXPECT_EQ(textsOf(resultsOf(users)), QStringList({"id=7 user=ann", "id=9 user=bob", "id=12 user=cy"}));
    EXPECT_TRUE(resultsOf(admins).isEmpty()) << "the command after it was not carried out";
    ASSERT_EQ(modal->messages.size(), 1);
    // The reader's own error, as raised.
    QString raised;
    try {
        ReportCommand::fromArguments(PostRunCommand::readReport(unreadable));
    } catch (const RuntimeException& e) {
        raised = e.message();
    }
    ASSERT_FALSE(raised.isEmpty());
    EXPECT_TRUE(modal->messages[0].message.endsWith(raised)) << qPrintable(modal->messages[0].message);
    EXPECT_FALSE(modal->messages[0].message.contains(QStringLiteral("could not be read")))
        << qPrintable(modal->messages[0].message);
}

TEST_F(RunOutputsTest, AWindowClosedDuringItsRunOpensNoTableAfterwards)
{
    // The table would outlive the closed window and call back into it once the window is gone.
    addSearch(tree()->RootNode(0), "ids", "id=(\\d+) user=(\\w+)",
              {actionItem("table", "T", "user;id", "$2;$1")});
    modal->onShowModal = [this](QWidget* shown) {
        if (!dynamic_cast<ResultsProgress*>(shown))
            return;
        modal->messageAnswers.push_back(MessageDialogButton::Alternate);
        window->close();
        EXPECT_TRUE(QTest::qWaitFor([shown] { return !shown->isVisible(); }, 60000));
    };
    window->runCmdForSelectedNode();
    EXPECT_TRUE(window->openActionTableWindows.isEmpty());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<ActionTableWindow*>(top) && top->isVisible());
}

TEST_F(RunOutputsTest, APostRunCommandWritesTheMatchedIdsToAFile)
{
    const QString out = folder.filePath("ids out.txt");
    TreeViewNode* ids = addSearch(
        tree()->RootNode(0), "ids", "id=(\\d+)",
        {actionItem("sysc",
                    "printf '%s\\n' $1 $1 $1 > " + QString(out).replace(' ', "\\ ") + "; wc -l < $FILE", "",
                    "")});
    window->runCmdForSelectedNode();
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "7\n9\n12\n");
    EXPECT_EQ(textsOf(resultsOf(ids)), QStringList({"4", ""}))
        << "the command's output is the search's results";
    EXPECT_TRUE(modal->messages.isEmpty());
}
