/*
 * Runs PopulateResultsThread over a three-line log and checks what it leaves behind: the hits in
 * its own list, and "Done", the statistics and the error lines in the shared progress record.
 * Worker wires a run, its statistics, the record and the thread together. A test picks the tree
 * and the command handlers, lets the thread finish, and only then reads the results, so it needs
 * no locking of its own.
 */
#include "RunTestSupport.h"

#include "logfile/searchStats.h"
#include "run/AnalysisRun.h"
#include "run/PopulateResultsThread.h"
#include "run/ProgressMsgDesc.h"
#include "vars/VariableTable.h"

#include <stdexcept>

namespace {

struct Worker
{
    explicit Worker(std::unique_ptr<RunSnapshot> tree, const ActionTreeNode::List& handlers = allPrototypes(),
                    std::shared_ptr<VariableTable> variables = std::make_shared<VariableTable>())
    {
        AnalysisRun::Setup setup;
        setup.tree = std::move(tree);
        setup.variables = std::move(variables);
        setup.commandHandlers = handlers;
        setup.fileBuffer = log.buffer;
        run = std::make_unique<AnalysisRun>(std::move(setup));
        stats->setStartTime();
        record->setStats(stats);
        thread = std::make_unique<PopulateResultsThread>(stats);
        thread->msgDesc = record;
        thread->regexWindow = run.get();
    }

    // A timeout ends only this helper, not the calling test, because ASSERT_TRUE returns from the
    // function it stands in.
    void runToTheEnd()
    {
        thread->start();
        ASSERT_TRUE(thread->wait(QDeadlineTimer(60000)));
    }

    TestLog log{{"alpha one", "beta two", "alpha three"}};
    // The thread gets a bare pointer to the run, so the run is declared before it and destroyed
    // after it.
    std::unique_ptr<AnalysisRun> run;
    std::shared_ptr<searchStats> stats = std::make_shared<searchStats>();
    std::shared_ptr<ProgressMsgDesc> record = std::make_shared<ProgressMsgDesc>();
    std::unique_ptr<PopulateResultsThread> thread;
};

TEST(PopulateResultsThread, WithNothingSelectedItPublishesDoneAtOnce)
{
    Worker worker(RunSnapshot::take(nullptr));
    worker.runToTheEnd();
    EXPECT_TRUE(worker.record->isDone());
    EXPECT_TRUE(worker.record->errs().isEmpty());
    EXPECT_EQ(worker.record->stats(), worker.stats);
    EXPECT_TRUE(worker.thread->searchResults.isEmpty());
    // The clock goes on until the progress window's finishing tick.
    EXPECT_FALSE(worker.stats->deltaTime.has_value());
}

TEST(PopulateResultsThread, ItKeepsTheSelectedNodesHitsAndTheRunsErrorLines)
{
    auto root = treeNode("Root File");
    auto search = addChild(root, searchNode("alpha"));
    // A mapping that fails is an error line of the run.
    ActionTreeNode::List handlers = allPrototypes();
    handlers.append(handler(
        "fail", [](const QString&, const QString&) -> QString { throw RuntimeException("cannot map"); }));
    // This node's work is empty and would throw if called. It only names the command; the handler
    // in the run's list does the work. "beta" hits one of the three lines, hence one error line.
    addChild(root, searchNode("beta", withActions(nullptr, "$0", {handler("fail", nullptr)})));
    Worker worker(RunSnapshot::take(root), handlers);
    worker.runToTheEnd();
    EXPECT_TRUE(worker.record->isDone());
    ASSERT_EQ(worker.record->errs().size(), 1);
    EXPECT_TRUE(worker.record->errs()[0].startsWith("Mapping Error <cannot map> CMD: fail Match: beta two"))
        << worker.record->errs()[0].toStdString();
    // Root File has no search of its own.
    EXPECT_TRUE(worker.thread->searchResults.isEmpty());

    // The same search selected directly, where its own two hits are expected.
    Worker single(RunSnapshot::take(search));
    single.runToTheEnd();
    EXPECT_EQ(textsOf(single.thread->searchResults), QStringList({"alpha one", "alpha three"}));
    // The thread's list shares the records of the search's own.
    EXPECT_EQ(single.thread->searchResults.constFirst().get(),
              single.run->selectedHits()->constFirst().get());
}

TEST(PopulateResultsThread, AWorkerFailurePublishesDoneWithTheFailure)
{
    // Not a RuntimeException, so it is expected to end the run rather than become a "Mapping
    // Error" line.
    const ActionTreeNode::List handlers = {
        handler("boom", [](const QString&, const QString&) -> QString { throw std::bad_alloc(); })};
    auto root = treeNode("Root File");
    addChild(root, searchNode("alpha", withActions(nullptr, "$0", {handler("boom", nullptr)})));
    Worker worker(RunSnapshot::take(root), handlers);
    worker.runToTheEnd();
    EXPECT_TRUE(worker.record->isDone());
    ASSERT_EQ(worker.record->errs().size(), 1);
    EXPECT_TRUE(worker.record->errs()[0].startsWith("The run stopped: "))
        << worker.record->errs()[0].toStdString();
}

} // namespace
