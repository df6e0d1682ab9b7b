#include "RunWidgetsTestSupport.h"

#include "app/MainWindowPreferencesState.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "platform/CancelScope.h"
#include "platform/widgets/TestModalService.h"
#include "run/widgets/ResultsProgress.h"
#include "run/widgets/RunCommand.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QWindow>

namespace {

const QStringList kLog = {"INFO start id=17", "ERROR disk=sda code=12", "WARN slow took=900",
                          "ERROR disk=sdb code=7"};

// Stands for the user while the progress window is up: optionally presses Cancel once the window
// shows, then waits until the run has closed the window. Error dialogs are read and closed.
class User
{
public:
    // cancelWhen, when given, tells when to press Cancel; onProgress sees the window first.
    explicit User(ScopedModalService& modal, std::function<bool()> cancelWhen = {},
                  std::function<void(ResultsProgress&)> onProgress = {})
    {
        modal->onShowModal = [this, cancelWhen, onProgress](QWidget* window) {
            if (auto* dialog = qobject_cast<ErrorMsgDialog*>(window)) {
                errorText = dialog->DetailsTextArea()->toPlainText();
                return;
            }
            auto* progress = dynamic_cast<ResultsProgress*>(window);
            if (!progress)
                return;
            progressShown = true;
            if (onProgress)
                onProgress(*progress);
            if (cancelWhen && QTest::qWaitFor(cancelWhen, 60000))
                progress->cancelButton()->click();
            closedByRun = QTest::qWaitFor([progress] { return !progress->isVisible(); }, 60000);
        };
    }

    bool progressShown = false;
    bool closedByRun = false;
    QString errorText;

private:
    // The window's ticks come at once: a run does not wait seconds for the one that finds "Done".
    ResultsProgress::ScopedPollPeriods mQuickTicks{{1, 5}};
};

// A "wait" handler that says it has started and then waits until the run is stopped.
ActionTreeNode::Ptr waitUntilCancelled(std::atomic<bool>& waiting)
{
    return handler("wait", [&waiting](const QString& value, const QString&) {
        waiting = true;
        const std::atomic<qint64>* kill = CancelScope::current();
        QElapsedTimer waited;
        waited.start();
        while (kill && kill->load() != 1 && waited.elapsed() < 30000)
            QThread::msleep(1);
        return value;
    });
}

class RunCommandTest : public ::testing::Test
{
protected:
    RunCommandTest() : host(kLog)
    {
        root = treeNode("Root File");
        errors =
            addChild(root, searchNode("ERROR (\\w+)=", mapping({group("$1", {item("upp")})}, host.handlers)));
        child = addChild(errors, searchNode("=sdb"));
        // A mapping that fails is told with the run's errors.
        host.handlers.append(handler(
            "fail", [](const QString&, const QString&) -> QString { throw RuntimeException("cannot map"); }));
        bad = addChild(root, searchNode("WARN", withActions(nullptr, "$0", {handler("fail", nullptr)})));
    }
    ~RunCommandTest() override { MainWindowPreferencesState::getInstance()->setRegexStatsEnabled(false); }

    TestHost host;
    ScopedModalService modal;
    std::shared_ptr<MyTreeViewNode> root, errors, child, bad;
};

TEST_F(RunCommandTest, ARunEndsInTheHandOverAndThePostRunStepsInOrder)
{
    host.selected = errors;
    User user(modal);
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(user.progressShown);
    EXPECT_TRUE(user.closedByRun);
    EXPECT_EQ(host.calls,
              QStringList({"refreshTree", "populateResultsListBox", "generateSystemCmds", "generateTables",
                           "generateReports", "cmdTreeSelectionChanged", "refreshVarTable"}));
    // The viewer, the post-run steps and the tree's search share the selected node's own hits.
    const SearchResults& hits = errors->getSearchDescriptor()->getResults();
    EXPECT_EQ(textsOf(hits), QStringList({"ERROR DISK=sda code=12", "ERROR DISK=sdb code=7"}));
    EXPECT_EQ(host.systemCmdHits, &hits);
    ASSERT_EQ(host.handedOver.count(), 2);
    const std::shared_ptr<SearchDescriptor> first = hits[0];
    EXPECT_EQ(host.handedOver.hits().look(0), first);
    EXPECT_EQ(child->textColor, RunCommand::preferenceColour(RunNode::Outcome::Results));
    EXPECT_TRUE(user.errorText.isEmpty());
}

TEST_F(RunCommandTest, ErrorsAndStatisticsAreShownWhenTheRunEnds)
{
    MainWindowPreferencesState::getInstance()->setRegexStatsEnabled(true);
    host.selected = root;
    User user(modal);
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(user.errorText.startsWith("Showing 5 Of 1 Mapping Errors")) << user.errorText.toStdString();
    EXPECT_TRUE(user.errorText.contains("Mapping Error <cannot map>")) << user.errorText.toStdString();
    EXPECT_EQ(bad->textColor, RunCommand::preferenceColour(RunNode::Outcome::Error));
    EXPECT_EQ(errors->textColor, RunCommand::preferenceColour(RunNode::Outcome::Results));
    // The items keep their outcomes, so saved preferences can colour them again.
    EXPECT_EQ(bad->outcome, MyTreeViewNode::Outcome::Error);
    EXPECT_EQ(errors->outcome, MyTreeViewNode::Outcome::Results);
    ASSERT_EQ(host.statistics.size(), 3);
    EXPECT_TRUE(host.statistics[0].startsWith("Time:  0:"));
    EXPECT_EQ(host.statistics[1], "#Rgx Ops: 10") << "four lines for each search, two hits for the child";
    // Root File hands over no list of its own: an empty one.
    EXPECT_TRUE(host.handedOver.hasList());
    EXPECT_EQ(host.handedOver.count(), 0);
}

// The window stays up after the worker has written "Done" until a tick finds it; only then does the
// Run command hand the outcome on.
TEST_F(RunCommandTest, TheWindowOfAFinishedRunClosesAtTheTickThatFindsDone)
{
    host.selected = errors;
    const ResultsProgress::ScopedPollPeriods untimed({3600000, 3600000});
    bool openAfterDone = false;
    QStringList handedOverBeforeTheTick;
    modal->onShowModal = [&](QWidget* window) {
        auto* progress = dynamic_cast<ResultsProgress*>(window);
        if (!progress)
            return;
        ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->msgDesc->isDone(); }, 60000));
        // The worker's thread ends meanwhile.
        QTest::qWait(100);
        openAfterDone = progress->isVisible();
        handedOverBeforeTheTick = host.calls;
        progress->Timer1_Action();
    };
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(openAfterDone);
    EXPECT_TRUE(handedOverBeforeTheTick.isEmpty()) << handedOverBeforeTheTick.join(", ").toStdString();
    EXPECT_EQ(host.calls.last(), "refreshVarTable");
    EXPECT_EQ(textsOf(errors->getSearchDescriptor()->getResults()),
              QStringList({"ERROR DISK=sda code=12", "ERROR DISK=sdb code=7"}));
}

// Cancel stops the work running when it comes (here the first search's mapping, which would wait
// for good); the searches after it run in full, and the window closes at a tick after "Done".
TEST_F(RunCommandTest, CancelStopsTheWorkRunningAndTheRestOfTheRunGoesOn)
{
    std::atomic<bool> waiting{false};
    host.handlers.append(waitUntilCancelled(waiting));
    auto slow = addChild(root, searchNode("INFO", withActions(nullptr, "$0", {handler("wait", nullptr)})));
    root->children.move(root->children.indexOf(slow), 0);
    host.selected = root;
    User user(modal, [&waiting] { return waiting.load(); });
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(user.closedByRun);
    EXPECT_EQ(slow->getSearchDescriptor()->getResults().size(), 1);
    // The searches after the cancelled step ran their own steps, their children too.
    EXPECT_EQ(textsOf(errors->getSearchDescriptor()->getResults()),
              QStringList({"ERROR DISK=sda code=12", "ERROR DISK=sdb code=7"}));
    EXPECT_EQ(textsOf(child->getSearchDescriptor()->getResults()), QStringList({"ERROR DISK=sdb code=7"}));
    EXPECT_EQ(child->textColor, RunCommand::preferenceColour(RunNode::Outcome::Results));
    EXPECT_EQ(host.calls.last(), "refreshVarTable");
}

// A close of the progress window from elsewhere, as the window manager sends it (Alt+F4), is
// refused: the run goes on to "Done" as though nobody had touched it, every line mapped and every
// node after it run, and the window closes only at the tick that finds "Done".
TEST_F(RunCommandTest, ACloseOfTheProgressWindowFromElsewhereIsRefusedAndTheRunGoesOnToDone)
{
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    host.handlers.append(handler("hold", [&](const QString& value, const QString&) {
        // The first line waits until the close has been sent.
        if (!holding.exchange(true)) {
            QElapsedTimer waited;
            waited.start();
            while (!released.load() && waited.elapsed() < 30000)
                QThread::msleep(1);
        }
        return value + "!";
    }));
    auto held =
        addChild(root, searchNode("\\w+ \\S+", withActions(nullptr, "$0", {handler("hold", nullptr)})));
    root->children.move(root->children.indexOf(held), 0);
    host.selected = root;
    const ResultsProgress::ScopedPollPeriods untimed({3600000, 3600000});
    bool refused = false;
    bool untouched = false;
    bool openAtDone = false;
    bool closedByTheTick = false;
    modal->onShowModal = [&](QWidget* window) {
        auto* progress = dynamic_cast<ResultsProgress*>(window);
        if (!progress)
            return;
        ASSERT_TRUE(QTest::qWaitFor([&holding] { return holding.load(); }, 60000));
        ASSERT_TRUE(progress->windowHandle());
        refused = !progress->windowHandle()->close();
        QCoreApplication::processEvents();
        untouched = progress->isVisible() && progress->cancelButton()->isEnabled() &&
                    !progress->owner->runStopped() && progress->owner->killSearch() == 0 &&
                    host.log.buffer->getKillSearch() == 0;
        released = true;
        ASSERT_TRUE(QTest::qWaitFor([progress] { return progress->msgDesc->isDone(); }, 60000));
        // The worker's thread ends meanwhile; no tick comes.
        QTest::qWait(100);
        openAtDone = progress->isVisible();
        progress->Timer1_Action();
        closedByTheTick = !progress->isVisible();
    };
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(openAtDone);
    EXPECT_TRUE(closedByTheTick);
    EXPECT_EQ(textsOf(held->getSearchDescriptor()->getResults()),
              QStringList({"INFO start id=17!", "ERROR disk=sda code=12!", "WARN slow took=900!",
                           "ERROR disk=sdb code=7!"}));
    EXPECT_EQ(textsOf(errors->getSearchDescriptor()->getResults()),
              QStringList({"ERROR DISK=sda code=12", "ERROR DISK=sdb code=7"}));
    EXPECT_EQ(textsOf(child->getSearchDescriptor()->getResults()), QStringList({"ERROR DISK=sdb code=7"}));
    EXPECT_EQ(child->textColor, RunCommand::preferenceColour(RunNode::Outcome::Results));
    EXPECT_EQ(bad->textColor, RunCommand::preferenceColour(RunNode::Outcome::Error));
    EXPECT_EQ(host.calls.last(), "refreshVarTable");
}

// The kernel would kill the program without a word; the run stops first, and the window keeps what
// it showed, since what is left free would not hold the steps that show the new hits.
TEST_F(RunCommandTest, ARunThatRunsLowOnMemoryStopsAndTheWindowKeepsWhatItHad)
{
    host.selected = errors;
    {
        User first(modal);
        RunCommand::runCmdForSelectedNode(host);
    }
    const QStringList before = textsOf(errors->getSearchDescriptor()->getResults());
    ASSERT_EQ(before.size(), 2);

    std::atomic<bool> waiting{false};
    host.handlers.append(waitUntilCancelled(waiting));
    errors->getSearchDescriptor()->setActionDetails(withActions(nullptr, "$0", {handler("wait", nullptr)}));
    host.calls.clear();
    const qint64 gigabyte = qint64(1) << 30;
    User user(modal, {}, [&waiting, gigabyte](ResultsProgress& progress) {
        progress.setMemorySource(
            [&waiting, gigabyte] { return waiting ? 100 * (qint64(1) << 20) : 4 * gigabyte; });
    });
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(user.closedByRun);
    EXPECT_TRUE(user.errorText.startsWith("Showing 5 Of 1 Mapping Errors")) << user.errorText.toStdString();
    EXPECT_TRUE(user.errorText.contains(AnalysisRun::kLowMemoryMessage.arg(100)))
        << user.errorText.toStdString();
    EXPECT_EQ(textsOf(errors->getSearchDescriptor()->getResults()), before);
    EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join(", ").toStdString();
}

TEST_F(RunCommandTest, TheRunsVariablesReachTheWindowsTable)
{
    host.variables.setUserVariable("$what", "WARN");
    auto warn = addChild(
        root, searchNode("$what (\\w+)", mapping({group("$1", {item("var(,$seen,,-1)", args("", "$seen"))})},
                                                 host.handlers)));
    host.selected = warn;
    User user(modal);
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_EQ(textsOf(warn->getSearchDescriptor()->getResults()), QStringList({"WARN slow took=900"}));
    // What the run's mapping assigned is in the window's table afterwards.
    EXPECT_EQ(host.variables.checkForVar("$seen"), "slow");
    EXPECT_EQ(host.variables.checkForVar("$what"), "WARN");
}

// The records made before the failing hit are mapped and shown; the hit after it is shown as found.
TEST(RunCommandFailures, AConditionThatDoesNotCompileEndsTheRecordingAndTheRunShowsWhy)
{
    TestHost host({"ERROR disk=sda code=12", "ERROR disk=sdb code=7", "ERROR disk=sdc code=9"});
    auto root = treeNode("Root File");
    auto gate = item("if((open,,,-1)", args("(open"));
    gate->appendChild(item("low"));
    // Group 2 takes part in the second hit only: that hit reaches the conditional first.
    auto disks =
        addChild(root, searchNode("disk=(\\w+) code=(?:(7)|\\d+)",
                                  mapping({group("$1", {item("upp")}), group("$2", {gate})}, host.handlers)));
    host.selected = root;
    ScopedModalService modal;
    User user(modal);
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_EQ(textsOf(disks->getSearchDescriptor()->getResults()),
              QStringList({"ERROR disk=SDA code=12", "ERROR disk=SDB code=7", "ERROR disk=sdc code=9"}));
    EXPECT_TRUE(user.errorText.startsWith("Showing 5 Of 1 Mapping Errors")) << user.errorText.toStdString();
    EXPECT_TRUE(user.errorText.contains("The conditional pattern (open does not compile: "))
        << user.errorText.toStdString();
    EXPECT_EQ(disks->textColor, RunCommand::preferenceColour(RunNode::Outcome::Error));
}

// A search that has no mapping tree at all is an error the run reports; one whose tree is only its
// "Mappings" root runs as usual.
TEST(RunCommandFailures, ASearchWithoutAMappingTreeIsAnErrorOfTheRun)
{
    TestHost host(kLog);
    auto root = treeNode("Root File");
    auto bare = addChild(root, searchNode("disk"));
    bare->getSearchDescriptor()->setActionDetails(nullptr);
    auto plain = addChild(root, searchNode("code"));
    host.selected = root;
    ScopedModalService modal;
    User user(modal);
    RunCommand::runCmdForSelectedNode(host);
    EXPECT_TRUE(user.errorText.startsWith("Showing 5 Of 1 Mapping Errors")) << user.errorText.toStdString();
    EXPECT_TRUE(user.errorText.contains("The search \"disk\" has no mapping tree"))
        << user.errorText.toStdString();
    EXPECT_EQ(bare->textColor, RunCommand::preferenceColour(RunNode::Outcome::Error));
    EXPECT_EQ(plain->textColor, RunCommand::preferenceColour(RunNode::Outcome::Results));
    EXPECT_EQ(textsOf(plain->getSearchDescriptor()->getResults()),
              QStringList({"ERROR disk=sda code=12", "ERROR disk=sdb code=7"}));
}

TEST(RunCommandMatchErrors, ALineAMatchFailsOnIsAnErrorLineOfItsSearchAndTheOthersAreSearched)
{
    // PCRE2 gives up on (a+)+$ over forty letters a and a b at its match limit: in the file pass of
    // both engines and in a node search over the hits of a search that takes every line.
    const QString runaway = QString(40, u'a') + QStringLiteral("b");
    TestHost host(
        {QStringLiteral("ok 1"), runaway, QStringLiteral("ok aaa"), runaway, QStringLiteral("ok 5")});
    host.log.buffer->setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    ScopedModalService modal;
    auto root = treeNode("Root File");
    auto inProcess = addChild(root, searchNode("(a+)+$|ok"));
    auto library = addChild(root, searchNode("(a+)+$|ok"));
    library->getSearchDescriptor()->setSearchType(FileSearchTarget::RP_PCRE2);
    auto every = addChild(root, searchNode("^."));
    auto node = addChild(every, searchNode("(a+)+$|ok"));
    host.selected = root;
    User user(modal);
    RunCommand::runCmdForSelectedNode(host);

    const QStringList found{"ok 1", "ok aaa", "ok 5"};
    EXPECT_EQ(textsOf(inProcess->getSearchDescriptor()->getResults()), found);
    EXPECT_EQ(textsOf(library->getSearchDescriptor()->getResults()), found);
    EXPECT_EQ(textsOf(node->getSearchDescriptor()->getResults()), found);
    const QString notice =
        QStringLiteral("2 lines could not be searched: match limit exceeded (first at line 2)");
    EXPECT_TRUE(user.errorText.startsWith("Showing 5 Of 3 Mapping Errors")) << user.errorText.toStdString();
    EXPECT_EQ(user.errorText.count(notice), 3) << user.errorText.toStdString();
    for (const auto& search : {inProcess, library, node})
        EXPECT_EQ(search->outcome, MyTreeViewNode::Outcome::Error);
}

TEST(RunCommandColours, TheOutcomeColoursComeFromThePreferences)
{
    const MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    EXPECT_EQ(RunCommand::preferenceColour(RunNode::Outcome::Error),
              prefs->getRegexTreeErrorResultsColor(-1));
    EXPECT_EQ(RunCommand::preferenceColour(RunNode::Outcome::NoResults),
              prefs->getRegexTreeNoResultsColor(-1));
    EXPECT_EQ(RunCommand::preferenceColour(RunNode::Outcome::Results),
              prefs->getRegexTreeGoodResultsColor(-1));
    EXPECT_FALSE(RunCommand::preferenceColour(RunNode::Outcome::None).has_value());
}

} // namespace
