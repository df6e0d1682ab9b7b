#include "RunTestSupport.h"

#include "logfile/searchStats.h"
#include "platform/CancelScope.h"
#include "run/AnalysisRun.h"
#include "run/ProgressMsgDesc.h"
#include "script/XojoScript.h"
#include "vars/VariableTable.h"

#include "actions/SystemCallActionTreeNode.h"

#include <QRegularExpression>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

const QStringList kLog = {
    "2026-03-01 INFO start id=17",       //
    "2026-03-01 ERROR disk=sda code=12", //
    "2026-03-01 WARN slow took=900",     //
    "2026-03-01 ERROR disk=sdb code=7",  //
    "2026-03-01 INFO done id=42",        //
    "2026-03-01 ERROR net=eth0 code=3",  //
};

const Color kErrorColour(255, 0, 0);
const Color kNoResultsColour(0, 0, 255);
const Color kResultsColour(0, 255, 0);

std::optional<Color> testColour(RunNode::Outcome outcome)
{
    switch (outcome) {
    case RunNode::Outcome::Error:
        return kErrorColour;
    case RunNode::Outcome::NoResults:
        return kNoResultsColour;
    case RunNode::Outcome::Results:
        return kResultsColour;
    case RunNode::Outcome::None:
        break;
    }
    return std::nullopt;
}

ActionTreeNode::Ptr failing(const QString& keyword = "fail")
{
    return handler(keyword,
                   [](const QString&, const QString&) -> QString { throw RuntimeException("cannot map"); });
}

// An analysis window's worth of state: the tree, the variables, the handlers and the file.
class RunFixture : public ::testing::Test
{
protected:
    RunFixture() : log(kLog), kinds(allPrototypes())
    {
        handlers = kinds;
        handlers.append(failing());
        variables = std::make_shared<VariableTable>();
    }

    std::unique_ptr<AnalysisRun> makeRun(const std::shared_ptr<MyTreeViewNode>& selected)
    {
        AnalysisRun::Setup setup;
        setup.tree = RunSnapshot::take(selected);
        setup.variables = AnalysisRun::copyVariables(*variables);
        setup.commandHandlers = handlers;
        setup.fileBuffer = log.buffer;
        setup.systemCall = systemCall;
        return std::make_unique<AnalysisRun>(std::move(setup));
    }

    // Runs the node as the worker does and writes the outcome back as the Run command does.
    QStringList run(const std::shared_ptr<MyTreeViewNode>& selected)
    {
        auto analysis = makeRun(selected);
        const QStringList errors = analysis->execute(stats);
        analysis->commit(testColour);
        AnalysisRun::commitVariables(*variables, *analysis->variables());
        return errors;
    }

    static QStringList hitsOf(const std::shared_ptr<MyTreeViewNode>& node)
    {
        return textsOf(node->getSearchDescriptor()->getResults());
    }

    TestLog log;
    ActionTreeNode::List kinds;
    ActionTreeNode::List handlers;
    std::shared_ptr<VariableTable> variables;
    AnalysisRun::SystemCall systemCall;
    searchStats stats;
};

// Root File with a search whose child reads its mapped hits, a skipped search, a pattern that does
// not compile, an item never applied, a search whose mapping fails and one after it.
struct Tree
{
    std::shared_ptr<MyTreeViewNode> root, a, a1, a1a, b, b1, c, d, e, f;
};

Tree buildTree(const ActionTreeNode::List& kinds)
{
    Tree t;
    t.root = treeNode("Root File");
    t.a = addChild(t.root, searchNode("ERROR (\\w+)=(\\w+)",
                                      mapping({group("$1", {item("upp")}),
                                               group("$2", {item("prfx(,<,,-1)", args("", "<"))})},
                                              kinds)));
    t.a1 = addChild(t.a, searchNode("DISK=<(\\w+)",
                                    mapping({group("$1", {item("pofx(,!,,-1)", args("", "!"))})}, kinds)));
    t.a1a = addChild(t.a1, searchNode("NOTHING"));
    t.b = addChild(t.root, searchNode("WARN"));
    t.b->checked = true;
    t.b->getSearchDescriptor()->getResults().append(
        hitOf(std::make_shared<LineDescriptor>(2, 0, "an old hit")));
    t.b1 = addChild(t.b, searchNode("slow"));
    t.c = addChild(t.root, searchNode("(unclosed"));
    t.d = addChild(t.root, treeNode("new search"));
    t.e = addChild(t.root, searchNode("id=(\\d+)", withActions(nullptr, "$1", {failing()})));
    t.f = addChild(t.root, searchNode("took=(\\d+)"));
    return t;
}

TEST_F(RunFixture, RootFileRunsEverySearchAndColoursEveryNodeByOutcome)
{
    const Tree t = buildTree(kinds);
    const QStringList errors = run(t.root);

    // The pattern that does not compile was told when it was applied: it adds no error line.
    ASSERT_EQ(errors.size(), 2) << errors.join("\n").toStdString();
    EXPECT_TRUE(errors[0].startsWith("Mapping Error <cannot map> CMD: fail Match: 17 String<"))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith("Mapping Error <cannot map> CMD: fail Match: 42 String<"))
        << errors[1].toStdString();

    EXPECT_EQ(hitsOf(t.a),
              QStringList({"2026-03-01 ERROR DISK=<sda code=12", "2026-03-01 ERROR DISK=<sdb code=7",
                           "2026-03-01 ERROR NET=<eth0 code=3"}));
    // The child matched its parent's hits as the parent's mappings left them.
    EXPECT_EQ(hitsOf(t.a1),
              QStringList({"2026-03-01 ERROR DISK=<sda! code=12", "2026-03-01 ERROR DISK=<sdb! code=7"}));
    EXPECT_TRUE(hitsOf(t.a1a).isEmpty());
    EXPECT_EQ(hitsOf(t.b), QStringList({"an old hit"}));
    EXPECT_TRUE(hitsOf(t.b1).isEmpty());
    EXPECT_EQ(hitsOf(t.e), QStringList({"2026-03-01 INFO start id=17", "2026-03-01 INFO done id=42"}));
    EXPECT_EQ(hitsOf(t.f), QStringList({"2026-03-01 WARN slow took=900"}));

    EXPECT_FALSE(t.root->textColor.has_value());
    const struct
    {
        std::shared_ptr<MyTreeViewNode> node;
        std::optional<Color> colour;
        const char* why;
    } colours[] = {
        {t.a, kResultsColour, "hits"},
        {t.a1, kResultsColour, "hits of a child"},
        {t.a1a, kNoResultsColour, "no hits"},
        {t.b, kResultsColour, "skipped: coloured from what it holds"},
        {t.b1, std::nullopt, "below a skipped search: not reached"},
        {t.c, kErrorColour, "pattern does not compile"},
        {t.d, kErrorColour, "never applied"},
        {t.e, kErrorColour, "mapping errors, though it has hits"},
        {t.f, kResultsColour, "the run went on after a failing sibling"},
    };
    for (const auto& c : colours)
        EXPECT_EQ(c.node->textColor, c.colour) << c.why;
}

TEST_F(RunFixture, EachSearchIsMappedOncePerRunAndTheTreesOwnHitsAreNotChangedByTheWorker)
{
    const Tree t = buildTree(kinds);
    auto analysis = makeRun(t.root);
    analysis->execute(stats);
    // Until the commit the tree's searches hold what they held before the run.
    EXPECT_TRUE(hitsOf(t.a).isEmpty());
    analysis->commit(testColour);
    EXPECT_EQ(hitsOf(t.a).size(), 3);
    EXPECT_EQ(hitsOf(t.a)[0], "2026-03-01 ERROR DISK=<sda code=12");
}

TEST_F(RunFixture, ATopLevelSearchRunOnItsOwnSearchesTheWholeFile)
{
    const Tree t = buildTree(kinds);
    const QStringList errors = run(t.a);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(hitsOf(t.a).size(), 3);
    EXPECT_EQ(hitsOf(t.a1).size(), 2);
    // Only what lies below the start node is run and coloured.
    EXPECT_FALSE(t.a->textColor.has_value());
    EXPECT_EQ(t.a1->textColor, kResultsColour);
    EXPECT_TRUE(hitsOf(t.f).isEmpty());
}

TEST_F(RunFixture, AChildRunOnItsOwnSearchesItsParentsHits)
{
    const Tree t = buildTree(kinds);
    run(t.root);
    t.a->getSearchDescriptor()->getResults().removeLast();
    EXPECT_TRUE(run(t.a1).isEmpty());
    EXPECT_EQ(hitsOf(t.a1).size(), 2);

    auto node = addChild(t.a, searchNode("code=(\\d+)", nullptr, "code#${1}"));
    run(node);
    // One hit per matching parent line, its first match replaced, without match data.
    EXPECT_EQ(hitsOf(node),
              QStringList({"2026-03-01 ERROR DISK=<sda code#12", "2026-03-01 ERROR DISK=<sdb code#7"}));
    EXPECT_FALSE(node->getSearchDescriptor()->getResults()[0]->rxMatch);
}

// A replacement that names a group the match left unset fails with PCRE2's message, as with no
// substitution options. A search over a parent's hits ends at that line, keeping the hits before
// it; the file search ends there too, as an anchor pattern that does not compile ends it: the
// searches before the failing one keep that line, the failing one and those after it the lines
// before, and the run goes on with those hits.
TEST_F(RunFixture, AReplacementNamingAGroupThatTookNoPartInTheMatchFails)
{
    auto root = treeNode("Root File");
    auto errors = addChild(root, searchNode("ERROR"));
    auto below = addChild(errors, searchNode("(disk)|(net)", nullptr, "[$1]"));
    auto after = addChild(errors, searchNode("code=(\\d+)", nullptr, "#$1"));
    auto top = addChild(root, searchNode("(disk)|(net)", nullptr, "[$1]"));
    auto later = addChild(root, searchNode("code="));
    const QStringList lines = run(root);
    EXPECT_EQ(hitsOf(below),
              QStringList({"2026-03-01 ERROR [disk]=sda code=12", "2026-03-01 ERROR [disk]=sdb code=7"}));
    EXPECT_EQ(below->textColor, kErrorColour);
    EXPECT_EQ(hitsOf(after), QStringList({"2026-03-01 ERROR disk=sda #12", "2026-03-01 ERROR disk=sdb #7",
                                          "2026-03-01 ERROR net=eth0 #3"}))
        << "the run goes on";
    EXPECT_EQ(hitsOf(top),
              QStringList({"2026-03-01 ERROR [disk]=sda code=12", "2026-03-01 ERROR [disk]=sdb code=7"}));
    EXPECT_EQ(hitsOf(later), QStringList({kLog[1], kLog[3]}));
    EXPECT_EQ(lines, QStringList({"Replacement \"[$1]\" failed: requested value is not set; the file "
                                  "search stopped at line 6",
                                  "requested value is not set"}));
}

// A failure of the file search ends it for every search of the file: the run tells it once, as an
// error line, and goes on with the nodes below, which find nothing in their parents' empty results.
TEST_F(RunFixture, AFileSearchThatFailsEndsEverySearchOfTheFileWithOneErrorLine)
{
    QTemporaryDir folder;
    log.buffer->setFrameworksDir(folder.filePath("nowhere"));
    auto root = treeNode("Root File");
    auto library = addChild(root, searchNode("ERROR"));
    library->getSearchDescriptor()->setSearchType(FileSearchTarget::RP);
    auto inProcess = addChild(root, searchNode("code="));
    auto below = addChild(inProcess, searchNode("ERROR"));
    const QStringList lines = run(root);
    ASSERT_EQ(lines.size(), 1) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines[0].contains("libskelvane_linesearch.so")) << lines[0].toStdString();
    EXPECT_TRUE(hitsOf(library).isEmpty());
    EXPECT_TRUE(hitsOf(inProcess).isEmpty());
    EXPECT_TRUE(hitsOf(below).isEmpty());
}

TEST_F(RunFixture, ACheckedStartNodeRunsNothing)
{
    const Tree t = buildTree(kinds);
    EXPECT_TRUE(run(t.b).isEmpty());
    EXPECT_EQ(hitsOf(t.b), QStringList({"an old hit"}));
    EXPECT_FALSE(t.b1->textColor.has_value());
}

TEST_F(RunFixture, VariablesGoIntoATopLevelSearchsCompiledFormAndIntoTheTextOfASearchBelow)
{
    auto root = treeNode("Root File");
    auto top = addChild(root, searchNode("$level \\w+"));
    auto child = addChild(top, searchNode("=\\w+ code=$code\\b"));
    variables->setUserVariable("$level", "ERROR");
    variables->setUserVariable("$code", "7");
    EXPECT_TRUE(run(root).isEmpty());
    EXPECT_EQ(hitsOf(top).size(), 3);
    EXPECT_EQ(hitsOf(child), QStringList({"2026-03-01 ERROR disk=sdb code=7"}));
    // The top-level search keeps its text and the form it compiled; the one below keeps the values.
    EXPECT_EQ(top->getSearchDescriptor()->getSearchDetails(), "$level \\w+");
    EXPECT_EQ(top->getSearchDescriptor()->getRgxCode()->pattern(), "ERROR \\w+");
    EXPECT_EQ(child->getSearchDescriptor()->getSearchDetails(), "=\\w+ code=7\\b");
    EXPECT_EQ(child->getSearchDescriptor()->getRgxCode()->pattern(), "=\\w+ code=7\\b");

    // A later run finds no name left below; the top-level search takes the variable's new value.
    variables->setUserVariable("$level", "WARN");
    variables->setUserVariable("$code", "12");
    run(root);
    EXPECT_EQ(hitsOf(top), QStringList({"2026-03-01 WARN slow took=900"}));
    variables->setUserVariable("$level", "ERROR");
    run(root);
    EXPECT_EQ(hitsOf(child), QStringList({"2026-03-01 ERROR disk=sdb code=7"}));

    // Without the variable the text equals the stored one: the search matches with the form it
    // compiled last.
    variables->variables.remove("$level");
    run(root);
    EXPECT_EQ(hitsOf(top).size(), 3);
    EXPECT_EQ(top->getSearchDescriptor()->getRgxCode()->pattern(), "ERROR \\w+");
}

// The compile failures a run tells, as the window's box would show them (the run's steps run on
// the test's thread here, so each is told at once).
class TellingRunFixture : public RunFixture
{
protected:
    TellingRunFixture()
        : mPrevious(RegexDescriptor::setCompileErrorReporter([this](const QString& m) { told.append(m); }))
    {
    }
    ~TellingRunFixture() override { RegexDescriptor::setCompileErrorReporter(std::move(mPrevious)); }

    QStringList told;

private:
    RegexDescriptor::CompileErrorReporter mPrevious;
};

TEST_F(TellingRunFixture, APatternTheVariablesBreakIsToldAndItsSearchGoesOnWithWhatCompiledBefore)
{
    // A comment in the pattern holds the name, so the pattern as written compiles and matches.
    auto root = treeNode("Root File");
    auto top = addChild(root, searchNode("ERROR"));
    auto bad = addChild(top, searchNode("disk=\\w+(?#$close)"));
    auto good = addChild(top, searchNode("net="));
    variables->setUserVariable("$close", ")");
    EXPECT_TRUE(run(root).isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].endsWith(" encoutered at charcacter: 12 of pattern: disk=\\w+(?#))"))
        << told[0].toStdString();
    EXPECT_EQ(hitsOf(bad),
              QStringList({"2026-03-01 ERROR disk=sda code=12", "2026-03-01 ERROR disk=sdb code=7"}));
    EXPECT_EQ(bad->textColor, kResultsColour);
    EXPECT_EQ(hitsOf(good).size(), 1);
    // The text the variables made is the search's own, as it is for every search below another.
    EXPECT_EQ(bad->getSearchDescriptor()->getSearchDetails(), "disk=\\w+(?#))");
    EXPECT_EQ(bad->getSearchDescriptor()->getRgxCode()->pattern(), "disk=\\w+(?#$close)");
}

TEST_F(TellingRunFixture, APatternThatNeverCompiledFindsNothingAndAddsNoErrorLine)
{
    // Each pattern as written was told in its own box when it was loaded or applied; a run passes
    // over it in silence, and the tree shows it in the error colour. One that the variables change
    // and that still does not compile is told again.
    struct Case
    {
        const char* where;
        QString pattern;
        QStringList told;
    };
    const Case cases[] = {
        {"top level, as written", "(unclosed", {}},
        {"below a search, as written", "(unclosed", {}},
        {"top level, changed by a variable",
         "(disk=$v",
         {"missing closing parenthesis encoutered at charcacter: 7 of pattern: (disk=x"}},
        {"below a search, changed by a variable",
         "(disk=$v",
         {"missing closing parenthesis encoutered at charcacter: 7 of pattern: (disk=x"}},
    };
    variables->setUserVariable("$v", "x");
    for (const Case& c : cases) {
        const bool below = QByteArray(c.where).startsWith("below");
        auto root = treeNode("Root File");
        auto top = addChild(root, searchNode("ERROR"));
        auto bad = addChild(below ? top : root, searchNode(c.pattern));
        auto good = addChild(below ? top : root, searchNode("net="));
        bad->getSearchDescriptor()->getResults().append(
            hitOf(std::make_shared<LineDescriptor>(2, 0, "an old hit")));
        told.clear();
        const QStringList errors = run(root);
        EXPECT_TRUE(errors.isEmpty()) << c.where << ": " << errors.join("\n").toStdString();
        EXPECT_EQ(told, c.told) << c.where;
        EXPECT_TRUE(hitsOf(bad).isEmpty()) << c.where;
        EXPECT_EQ(bad->textColor, kErrorColour) << c.where;
        EXPECT_EQ(hitsOf(good).size(), 1) << c.where;
        EXPECT_EQ(good->textColor, kResultsColour) << c.where;
    }
}

TEST_F(RunFixture, ReportNodesSearchTheLinesTheyHold)
{
    auto reports = treeNode("Reports");
    auto report = addChild(reports, searchNode("code=(\\d)\\b"));
    auto& held = report->getSearchDescriptor()->getResults();
    held.append(hitOf(std::make_shared<LineDescriptor>(4, 0, "x code=5")));
    held.append(hitOf(std::make_shared<LineDescriptor>(9, 0, "y nothing")));
    auto unapplied = addChild(reports, treeNode("new report"));
    const QStringList errors = run(reports);
    EXPECT_EQ(hitsOf(report), QStringList({"x code=5"}));
    EXPECT_EQ(report->textColor, kResultsColour);
    // A report item without a search is one error line and the error colour.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(unapplied->textColor, kErrorColour);
}

TEST_F(TellingRunFixture, AReportWhosePatternNeverCompiledKeepsTheLinesItHolds)
{
    // The lines of a report were put there by the reports of earlier runs: nothing finds them again.
    // A pattern that never compiled keeps them all (told again when the variables changed it); one
    // the variables break is told and the report searches with what compiled before. A match that
    // fails on the engine's limit on one of them counts that line as not matched, as every search
    // does, and says so.
    struct Case
    {
        QString pattern;
        QStringList kept;
        QStringList errors;
        QStringList told;
        Color colour;
    };
    const QStringList all = {"aaaa", QString(40, u'a') + "b", "x code=5"};
    const Case cases[] = {
        {"(unclosed", all, {}, {}, kErrorColour},
        {"(code=$v",
         all,
         {},
         {"missing closing parenthesis encoutered at charcacter: 7 of pattern: (code=x"},
         kErrorColour},
        {"code=\\d(?#$close)",
         {"x code=5"},
         {},
         {"unmatched closing parenthesis encoutered at charcacter: 11 of pattern: code=\\d(?#))"},
         kResultsColour},
        {"^(a+)+$",
         {"aaaa"},
         {"1 line could not be searched: match limit exceeded (at line 8)"},
         {},
         kErrorColour},
    };
    variables->setUserVariable("$v", "x");
    variables->setUserVariable("$close", ")");
    for (const Case& c : cases) {
        auto reports = treeNode("Reports");
        auto report = addChild(reports, searchNode(c.pattern));
        auto& held = report->getSearchDescriptor()->getResults();
        held.append(hitOf(std::make_shared<LineDescriptor>(4, 0, "aaaa")));
        held.append(hitOf(std::make_shared<LineDescriptor>(7, 0, QString(40, u'a') + "b")));
        held.append(hitOf(std::make_shared<LineDescriptor>(9, 0, "x code=5")));
        told.clear();
        const QStringList errors = run(reports);
        EXPECT_EQ(errors, c.errors) << c.pattern.toStdString();
        EXPECT_EQ(told, c.told) << c.pattern.toStdString();
        EXPECT_EQ(hitsOf(report), c.kept) << c.pattern.toStdString();
        EXPECT_EQ(report->textColor, c.colour) << c.pattern.toStdString();
    }
}

TEST_F(RunFixture, ASearchWithoutAPatternTakesTheOutputOfItsSystemCommands)
{
    auto sysc = [](const QString& command) {
        auto node = std::make_shared<ActionTreeNode>("sysc");
        node->setType("sysc");
        node->setName(command);
        return node;
    };
    systemCall = [](const ActionTreeNode& action, const QString& path) {
        SearchResults lines;
        EXPECT_TRUE(path.endsWith("test.log"));
        if (action.getName() == "second") {
            lines.append(hitOf(std::make_shared<LineDescriptor>(1, 0, "out code=1")));
            auto failed = std::make_shared<SearchDescriptor>();
            failed->rxMatch = std::make_shared<SearchMatch>(
                "sh: failed encountered while trying to execute system command", MatchGroups());
            lines.append(failed);
        } else {
            lines.append(hitOf(std::make_shared<LineDescriptor>(1, 0, "first output")));
        }
        return lines;
    };
    auto root = treeNode("Root File");
    auto mappingRoot = std::make_shared<MappingActionTreeNode>("Mappings");
    mappingRoot->addSubNode(sysc("first"));
    mappingRoot->addSubNode(sysc("second"));
    auto commands = addChild(root, searchNode("", mappingRoot));
    auto child = addChild(commands, searchNode("failed"));
    EXPECT_TRUE(run(root).isEmpty());
    // The second command's output, its failure a line that shows the message.
    EXPECT_EQ(hitsOf(commands),
              QStringList({"out code=1", "sh: failed encountered while trying to execute system command"}));
    EXPECT_EQ(hitsOf(child).size(), 1);
}

// Readying the top-level searches reads no kill flag: a Cancel that comes while a system command
// of a search without a pattern runs stops that command alone, and the commands after it and the
// file pass run in full. Only the run's own end (its window closing, memory running low) stops the
// readying. Real commands, each writing marks to a file as it goes.
TEST_F(RunFixture, ACancelWhileTheSearchesAreReadiedLeavesThemWhole)
{
    struct Case
    {
        const char* name;
        bool stopsTheRun;
        QStringList marks, commandHits;
        qsizetype errorHits;
    };
    const Case cases[] = {
        {"a Cancel", false, {"start1", "start2", "end2"}, {"second done", ""}, 3},
        // A stopped run commits nothing of the searches it did not reach.
        {"the run's stop", true, {"start1"}, {}, 0},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString marks = folder.filePath("marks");
        const auto readMarks = [&marks] {
            QFile file(marks);
            return file.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                       : QStringList();
        };
        auto mappingRoot = std::make_shared<MappingActionTreeNode>("Mappings");
        const QString first = "echo start1 >> '%1'; sleep 30; echo end1 >> '%1'";
        // Longer than a poll of the command's flag: one that began with it up would be stopped.
        const QString second = "echo start2 >> '%1'; sleep 1; echo end2 >> '%1'; echo second done";
        for (const QString& command : {first, second}) {
            auto node = std::make_shared<SystemCallActionTreeNode>();
            node->setDescriptor(args(command.arg(marks)));
            mappingRoot->addSubNode(node);
        }
        auto root = treeNode("Root File");
        auto commands = addChild(root, searchNode("", mappingRoot));
        auto errors = addChild(root, searchNode("ERROR"));
        auto analysis = makeRun(root);
        QStringList lines;
        std::thread worker([&] { lines = analysis->execute(stats); });
        // The first command is running once its first mark is there.
        for (int i = 0; i < 60000 && readMarks().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (c.stopsTheRun)
            analysis->stopRun();
        else
            analysis->setKillSearch(1);
        worker.join();
        analysis->commit(testColour);
        EXPECT_TRUE(lines.isEmpty()) << c.name << ": " << lines.join("\n").toStdString();
        EXPECT_EQ(readMarks(), c.marks) << c.name;
        EXPECT_EQ(hitsOf(commands), c.commandHits) << c.name;
        EXPECT_EQ(hitsOf(errors).size(), c.errorHits) << c.name;
        EXPECT_EQ(analysis->runStopped(), c.stopsTheRun) << c.name;
    }
}

// A missing object met while the searches are readied ends the readying with its message as an
// error line of the run, and the file pass is not started: no search is searched, not even those
// readied before.
TEST_F(RunFixture, AMissingObjectEndsTheReadyingWithAnErrorLine)
{
    struct Case
    {
        const char* name;
        bool withFile;
        QString firstError;
    };
    const Case cases[] = {
        {"a search with neither a pattern nor a mapping tree", true,
         QStringLiteral("The search \"bare\" has no mapping tree")},
        {"no file, and only searches without a pattern beside it", false, AnalysisRun::kNoFileMessage},
    };
    for (const Case& c : cases) {
        if (!c.withFile)
            log.buffer.reset();
        auto root = treeNode("Root File");
        std::shared_ptr<MyTreeViewNode> before, after;
        if (c.withFile)
            before = addChild(root, searchNode("ERROR"));
        auto bare = addChild(root, searchNode(""));
        bare->text = QStringLiteral("bare");
        if (c.withFile) {
            bare->getSearchDescriptor()->setActionDetails(nullptr);
            after = addChild(root, searchNode("INFO"));
        }
        const QStringList errors = run(root);
        ASSERT_FALSE(errors.isEmpty()) << c.name;
        EXPECT_EQ(errors[0], c.firstError) << c.name;
        for (const auto& node : {before, after}) {
            if (node) {
                EXPECT_TRUE(hitsOf(node).isEmpty()) << c.name << ": " << node->text.toStdString();
            }
        }
    }
}

TEST_F(RunFixture, HitsKeptFromAnEarlierRunAreCopiedBeforeTheRunMapsThem)
{
    auto root = treeNode("Root File");
    auto kept = addChild(root, searchNode("", mapping({group("$0", {item("upp")})}, kinds)));
    auto line = std::make_shared<LineDescriptor>(3, 0, "kept line");
    kept->getSearchDescriptor()->getResults().append(hitOf(line));
    run(root);
    EXPECT_EQ(line->lineText, "kept line");
    EXPECT_EQ(hitsOf(kept), QStringList({"KEPT LINE"}));
}

struct CancelCase
{
    ProgressMsgDesc::Phase phase;
    const char* name;
    int topHits;
    QString firstTopText;
    int childHits;
};

TEST_F(RunFixture, StoppingTheRunInAnyPhaseEndsTheWholeRun)
{
    const CancelCase cases[] = {
        {ProgressMsgDesc::Phase::FileSearch, "file search", 0, {}, 0},
        {ProgressMsgDesc::Phase::Recording, "recording", 3, "2026-03-01 ERROR disk=sda code=12", 0},
        {ProgressMsgDesc::Phase::Mapping, "mapping", 3, "2026-03-01 ERROR disk=sda code=12", 0},
        {ProgressMsgDesc::Phase::NodeSearch, "node search", 3, "2026-03-01 ERROR DISK=<sda code=12", 0},
    };
    for (const CancelCase& c : cases) {
        const Tree t = buildTree(kinds);
        auto analysis = makeRun(t.root);
        analysis->setKillSearch(0);
        AnalysisRun* running = analysis.get();
        analysis->setPhaseObserver([&, running](ProgressMsgDesc::Phase phase) {
            if (phase == c.phase)
                running->stopRun();
        });
        const QStringList errors = analysis->execute(stats);
        analysis->commit(testColour);
        EXPECT_TRUE(analysis->runStopped()) << c.name;
        EXPECT_TRUE(analysis->wasCancelled()) << c.name;
        EXPECT_EQ(log.buffer->getKillSearch(), 1) << c.name;
        EXPECT_TRUE(errors.isEmpty()) << c.name;
        const QStringList top = hitsOf(t.a);
        EXPECT_EQ(top.size(), c.topHits) << c.name;
        if (!c.firstTopText.isEmpty() && !top.isEmpty()) {
            EXPECT_EQ(top[0], c.firstTopText) << c.name;
        }
        EXPECT_EQ(hitsOf(t.a1).size(), c.childHits) << c.name;
        // Nothing after the cancelled step ran.
        EXPECT_TRUE(hitsOf(t.f).isEmpty()) << c.name;
        EXPECT_FALSE(t.f->textColor.has_value()) << c.name;
    }
}

// Cancel stops the search that runs when it comes; every node the walk enters afterwards starts
// with the flags down and is searched in full, and the run goes on to its end.
TEST_F(RunFixture, CancelStopsTheSearchRunningAndEveryNodeAfterItIsSearchedInFull)
{
    const QStringList mappedErrors = {"2026-03-01 ERROR DISK=sda code=12", "2026-03-01 ERROR DISK=sdb code=7",
                                      "2026-03-01 ERROR NET=eth0 code=3"};
    const QStringList infos = {kLog[0], kLog[4]};
    struct Case
    {
        const char* name;
        ProgressMsgDesc::Phase cancelAt;
        QStringList errors, disks, codes, infos, ids;
    };
    const Case cases[] = {
        // Both top-level searches share the one file pass: it finds nothing, and every search
        // below runs over what it left.
        {"the file search", ProgressMsgDesc::Phase::FileSearch, {}, {}, {}, {}, {}},
        // The first search over a parent's hits stops; its sibling and the next top-level search
        // with its child run in full.
        {"the first node search",
         ProgressMsgDesc::Phase::NodeSearch,
         mappedErrors,
         {},
         mappedErrors,
         infos,
         infos},
    };
    for (const Case& c : cases) {
        auto root = treeNode("Root File");
        auto errors =
            addChild(root, searchNode("ERROR (\\w+)=", mapping({group("$1", {item("upp")})}, kinds)));
        auto disks = addChild(errors, searchNode("DISK="));
        auto codes = addChild(errors, searchNode("code=\\d+"));
        auto info = addChild(root, searchNode("INFO"));
        auto ids = addChild(info, searchNode("id=(\\d+)"));
        auto analysis = makeRun(root);
        AnalysisRun* running = analysis.get();
        bool cancelled = false;
        analysis->setPhaseObserver([&](ProgressMsgDesc::Phase phase) {
            if (phase == c.cancelAt && !cancelled) {
                cancelled = true;
                running->setKillSearch(1);
            }
        });
        const QStringList lines = analysis->execute(stats);
        analysis->commit(testColour);
        ASSERT_TRUE(cancelled) << c.name;
        EXPECT_TRUE(lines.isEmpty()) << c.name;
        EXPECT_EQ(hitsOf(errors), c.errors) << c.name;
        EXPECT_EQ(hitsOf(disks), c.disks) << c.name;
        EXPECT_EQ(hitsOf(codes), c.codes) << c.name;
        EXPECT_EQ(hitsOf(info), c.infos) << c.name;
        EXPECT_EQ(hitsOf(ids), c.ids) << c.name;
        // Every node was reached and coloured by what it holds.
        for (const auto& node : {errors, disks, codes, info, ids})
            EXPECT_EQ(node->textColor, hitsOf(node).isEmpty() ? kNoResultsColour : kResultsColour)
                << c.name << ": " << node->text.toStdString();
        // The last visit put the flags down again.
        EXPECT_EQ(analysis->killSearch(), 0) << c.name;
        EXPECT_EQ(log.buffer->getKillSearch(), 0) << c.name;
        EXPECT_FALSE(analysis->runStopped()) << c.name;
    }
}

TEST_F(RunFixture, ASearchThatTheStopCutShortKeepsTheHitsAndTheColourOfItsLastRun)
{
    const Tree t = buildTree(kinds);
    run(t.root);
    const QStringList before = hitsOf(t.a1);
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(t.a1->textColor, kResultsColour);

    auto analysis = makeRun(t.root);
    AnalysisRun* running = analysis.get();
    analysis->setPhaseObserver([running](ProgressMsgDesc::Phase phase) {
        if (phase == ProgressMsgDesc::Phase::NodeSearch)
            running->stopRun();
    });
    analysis->execute(stats);
    analysis->commit(testColour);
    ASSERT_TRUE(analysis->runStopped());
    EXPECT_EQ(hitsOf(t.a1), before);
    // The colour tells what the search holds: its hits of the last run, not the none it had found.
    EXPECT_EQ(t.a1->textColor, kResultsColour);
    EXPECT_EQ(t.a1->outcome, MyTreeViewNode::Outcome::Results);
}

// A script a mapping runs may never end, and Cancel is the one way to it: a Cancel during a node's
// mapping stops its scripts from then on, each told as a mapping error of its line, while every
// other action runs on every line. The next node's scripts run in full again.
TEST_F(RunFixture, ACancelDuringAMappingStopsItsScriptsFromThenOnAndTellsEachOnItsLine)
{
    auto root = treeNode("Root File");
    std::shared_ptr<AnalysisRun> analysis;
    // Cancel comes on the second line, after its script has run.
    handlers.append(handler("press", [&analysis](const QString& value, const QString&) {
        if (value.contains("sdb"))
            analysis->setKillSearch(1);
        return value;
    }));
    const auto bang = [this] {
        return mapping(
            {group("$0",
                   {item("low"), item("script(bang)", args("bang", "Print(Input(\"CurExpStr\") + \"!\")"))})},
            kinds);
    };
    auto top = addChild(root, searchNode("ERROR", withActions(bang(), "$0", {handler("press", nullptr)})));
    auto child = addChild(top, searchNode("code=\\d+!?$"));
    auto later = addChild(root, searchNode("INFO", bang()));
    analysis = makeRun(root);
    const QStringList errors = analysis->execute(stats);
    analysis->commit(testColour);
    EXPECT_EQ(hitsOf(top),
              QStringList({"2026-03-01 error disk=sda code=12!", "2026-03-01 error disk=sdb code=7!",
                           "2026-03-01 error net=eth0 code=3"}));
    EXPECT_EQ(errors,
              QStringList({"Mapping Error <The script bang was cancelled> CMD: script Match: 2026-03-01 "
                           "error net=eth0 code=3 String<0:31> :: 2026-03-01 error net=eth0 code=3"}));
    EXPECT_EQ(hitsOf(child), hitsOf(top));
    EXPECT_EQ(hitsOf(later), QStringList({"2026-03-01 info start id=17!", "2026-03-01 info done id=42!"}));
    EXPECT_EQ(top->textColor, kErrorColour);
    EXPECT_EQ(later->textColor, kResultsColour);
}

// An equation is script text that may never end, as a script may: a Cancel stops the one running
// then and each of the node's equations after it, each told on its line; other actions run in full.
TEST_F(RunFixture, ACancelDuringAMappingStopsItsEquationsFromThenOnAndTellsEachOnItsLine)
{
    auto root = treeNode("Root File");
    std::shared_ptr<AnalysisRun> analysis;
    handlers.append(handler("press", [&analysis](const QString& value, const QString&) {
        if (value.contains("sdb"))
            analysis->setKillSearch(1);
        return value;
    }));
    const auto plusOne = [this] {
        return mapping({group("$1", {item("matheq($x+1,d,d)", args("$x+1", "d", "d")),
                                     item("pofx(,!,,-1)", args("", "!"))})},
                       kinds);
    };
    auto top = addChild(
        root, searchNode("ERROR.*code=(\\d+)", withActions(plusOne(), "$0", {handler("press", nullptr)})));
    auto later = addChild(root, searchNode("INFO.*id=(\\d+)", plusOne()));
    analysis = makeRun(root);
    const QStringList errors = analysis->execute(stats);
    analysis->commit(testColour);
    const QString stopped =
        QStringLiteral("Mapping Error <The equation was cancelled encountered while trying to "
                       "apply math equation to: %1> CMD: matheq Match: %1 String<31:31> :: %2");
    EXPECT_EQ(errors, QStringList({stopped.arg("7", kLog[3]), stopped.arg("3", kLog[5])}));
    // The Cancel came on the second line before its equation: the first line's equation ran, the
    // postfix ran on every line.
    EXPECT_EQ(hitsOf(top),
              QStringList({"2026-03-01 ERROR disk=sda code=13!", "2026-03-01 ERROR disk=sdb code=7!",
                           "2026-03-01 ERROR net=eth0 code=3!"}));
    EXPECT_EQ(hitsOf(later), QStringList({"2026-03-01 INFO start id=18!", "2026-03-01 INFO done id=43!"}));
}

TEST_F(RunFixture, AScriptInsideARunStopsWithTheRun)
{
    std::atomic<qint64> kill{1};
    const CancelScope::Guard scope(&kill);
    XojoScript script;
    script.setSource("Dim i As Integer\nWhile True\ni = i + 1\nWend");
    EXPECT_FALSE(script.run());
    EXPECT_TRUE(script.lastRuntimeError() != nullptr);
}

TEST_F(RunFixture, AFailureOfAnotherKindEndsTheRunWithItsMessage)
{
    handlers.prepend(
        handler("boom", [](const QString&, const QString&) -> QString { throw std::runtime_error("boom"); }));
    auto root = treeNode("Root File");
    addChild(root, searchNode("ERROR", withActions(nullptr, "$0", {handler("boom", nullptr)})));
    stats.setStartTime();
    const QStringList errors = run(root);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(), "The run stopped: boom");
    // The clock stops at the progress window's tick that finds the run done, not here.
    EXPECT_FALSE(stats.deltaTime.has_value());
}

TEST_F(RunFixture, WithoutAFileOnlyTheFileSearchesFail)
{
    log.buffer.reset();
    const Tree t = buildTree(kinds);
    const QStringList errors = run(t.root);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors[0], AnalysisRun::kNoFileMessage);
}

TEST_F(RunFixture, NodeSearchesCountOneRegexOperationPerParentHitWhenCounting)
{
    const Tree t = buildTree(kinds);
    run(t.root);
    EXPECT_EQ(stats.totalRegexOps.load(), 0);
    searchStats counting;
    counting.enabled = true;
    auto analysis = makeRun(t.a1);
    analysis->execute(counting);
    // Three hits of the parent for the child, two of the child for the grandchild.
    EXPECT_EQ(counting.totalRegexOps.load(), 5);
}

TEST_F(RunFixture, TheSinglePatternFileSearchKeepsThePatternText)
{
    auto analysis = makeRun(nullptr);
    analysis->variables()->setUserVariable("$what", "slow");
    RegexDescriptor search;
    search.setSearchDetails("$what took");
    search.setReplaceDetails("");
    analysis->doRegexFileSearch(&search);
    EXPECT_EQ(textsOf(search.getResults()), QStringList({"2026-03-01 WARN slow took=900"}));
    EXPECT_EQ(search.getSearchDetails(), "$what took");
    search.setSearchDetails("$what(");
    EXPECT_THROW(analysis->doRegexFileSearch(&search), RegexException);
    EXPECT_EQ(search.getResults().size(), 1);
}

// A search that notes every text it is given to compile.
class NotingSearch : public RegexDescriptor
{
public:
    void setRgxCompPattern(const QString& pattern) override
    {
        compiled.append(pattern);
        RegexDescriptor::setRgxCompPattern(pattern);
    }
    QStringList compiled;
};

TEST_F(TellingRunFixture, AFileSearchCountsAndCompilesAfterEachVariableOnceOneHasChangedItsText)
{
    struct Case
    {
        const char* why;
        QList<QPair<QString, QString>> variables;
        bool counting;
        qint64 actionOps;
        QStringList compiled;
        // The texts whose compile was told in a box, in order.
        QStringList told;
    };
    const QString pattern = "$a disk";
    const QStringList thrice = {"ERROR disk", "ERROR disk", "ERROR disk"};
    const Case cases[] = {
        {"the first of three occurs", {{"$a", "ERROR"}, {"$b", "x"}, {"$c", "y"}}, true, 3, thrice, {}},
        {"the last of three occurs",
         {{"$b", "x"}, {"$c", "y"}, {"$a", "ERROR"}},
         true,
         1,
         {"ERROR disk"},
         {}},
        {"statistics off", {{"$a", "ERROR"}, {"$b", "x"}, {"$c", "y"}}, false, 0, thrice, {}},
        {"a value that is its own name", {{"$a", "$a"}}, true, 0, {}, {}},
        {"a change of letter case only", {{"$a", "$A"}}, true, 0, {}, {}},
        {"a value naming a later variable",
         {{"$a", "$b"}, {"$b", "ERROR"}},
         true,
         2,
         {"$b disk", "ERROR disk"},
         {}},
        // Every compile that fails is told, the same text again too.
        {"one text failing after every variable",
         {{"$a", "("}, {"$b", "x"}, {"$c", "y"}},
         true,
         3,
         {"( disk", "( disk", "( disk"},
         {"( disk", "( disk", "( disk"}},
        {"a failing text that a later variable changes",
         {{"$a", "($p"}, {"$p", "ok"}, {"$n", "$N"}, {"$m", "M"}},
         true,
         4,
         {"($p disk", "(ok disk", "(ok disk", "(ok disk"},
         {"($p disk", "(ok disk", "(ok disk", "(ok disk"}},
    };
    for (const Case& c : cases) {
        told.clear();
        auto analysis = makeRun(nullptr);
        for (const auto& [name, value] : c.variables)
            analysis->variables()->setUserVariable(name, value);
        auto search = std::make_shared<NotingSearch>();
        search->setSearchDetails(pattern);
        search->compiled.clear();
        RunNode node;
        node.search = search;
        searchStats counted;
        counted.enabled = c.counting;
        analysis->doRegexParallelFileSearch({&node}, counted);
        EXPECT_EQ(counted.totalActionOps.load(), c.actionOps) << c.why;
        EXPECT_EQ(search->compiled, c.compiled) << c.why;
        QStringList toldTexts;
        for (const QString& message : told)
            toldTexts.append(message.section(QStringLiteral(" of pattern: "), 1));
        EXPECT_EQ(toldTexts, c.told) << c.why;
        EXPECT_EQ(search->getSearchDetails(), pattern) << c.why;
    }
}

TEST_F(TellingRunFixture, AFileSearchMatchesWithTheTextThatCompiledLast)
{
    struct Case
    {
        const char* why;
        QList<QPair<QString, QString>> variables;
        QString pattern;
        QStringList told;
        QString compiledLast;
    };
    const Case cases[] = {
        {"a text between fails, the last compiles",
         {{"$a", "(s"}, {"$b", "d.)"}},
         "ERROR disk=$a$b",
         {"missing closing parenthesis encoutered at charcacter: 15 of pattern: ERROR disk=(s$b"},
         "ERROR disk=(sd.)"},
        {"the last fails after one of this run compiled",
         {{"$a", "disk"}, {"$b", ")"}},
         "ERROR $a(?#$b)",
         {"unmatched closing parenthesis encoutered at charcacter: 14 of pattern: ERROR disk(?#))"},
         "ERROR disk(?#$b)"},
        {"the last fails and nothing of this run compiled",
         {{"$b", ")"}},
         "ERROR disk(?#$b)",
         {"unmatched closing parenthesis encoutered at charcacter: 14 of pattern: ERROR disk(?#))"},
         "ERROR disk(?#$b)"},
    };
    for (const Case& c : cases) {
        told.clear();
        variables->variables.clear();
        for (const auto& [name, value] : c.variables)
            variables->setUserVariable(name, value);
        auto root = treeNode("Root File");
        auto top = addChild(root, searchNode(c.pattern));
        told.clear();
        EXPECT_TRUE(run(root).isEmpty()) << c.why;
        EXPECT_EQ(told, c.told) << c.why;
        EXPECT_EQ(hitsOf(top), QStringList({kLog[1], kLog[3]})) << c.why;
        EXPECT_EQ(top->getSearchDescriptor()->getRgxCode()->pattern(), c.compiledLast) << c.why;
        EXPECT_EQ(top->getSearchDescriptor()->getSearchDetails(), c.pattern) << c.why;
    }
}

TEST_F(TellingRunFixture, ASearchOverItsParentsHitsKeepsThePatternTheVariablesMade)
{
    auto analysis = makeRun(nullptr);
    VariableTable& vars = *analysis->variables();
    RegexDescriptor parent;
    for (const int line : {1, 3, 5})
        parent.getResults().append(hitOf(std::make_shared<LineDescriptor>(line, 0, kLog[line])));
    searchStats counting;
    counting.enabled = true;

    vars.setUserVariable("$dev", "sdb");
    RegexDescriptor node;
    node.setReplaceDetails("");
    node.setSearchDetails("disk=$dev");
    analysis->doRegexNodeSearch(&parent, &node, counting);
    EXPECT_EQ(node.getSearchDetails(), "disk=sdb");
    EXPECT_EQ(textsOf(node.getResults()), QStringList({kLog[3]}));
    // One regex operation per parent hit, and nothing for the substitution.
    EXPECT_EQ(counting.totalRegexOps.load(), 3);
    EXPECT_EQ(counting.totalActionOps.load(), 0);
    // A second search finds no name left.
    vars.setUserVariable("$dev", "sda");
    analysis->doRegexNodeSearch(&parent, &node, counting);
    EXPECT_EQ(node.getSearchDetails(), "disk=sdb");
    EXPECT_EQ(textsOf(node.getResults()), QStringList({kLog[3]}));

    // A change of letter case only is no change.
    vars.setUserVariable("$x", "$X");
    RegexDescriptor cased;
    cased.setReplaceDetails("");
    cased.setSearchDetails("disk=$x");
    analysis->doRegexNodeSearch(&parent, &cased, counting);
    EXPECT_EQ(cased.getSearchDetails(), "disk=$x");

    // A pattern the variables break is told, kept as they made it, and searched as compiled before.
    vars.setUserVariable("$close", ")");
    RegexDescriptor broken;
    broken.setReplaceDetails("");
    broken.setSearchDetails("disk=sd\\w(?#$close)");
    EXPECT_TRUE(told.isEmpty());
    analysis->doRegexNodeSearch(&parent, &broken, counting);
    EXPECT_EQ(told, QStringList({"unmatched closing parenthesis encoutered at charcacter: 13 of pattern: "
                                 "disk=sd\\w(?#))"}));
    EXPECT_EQ(broken.getSearchDetails(), "disk=sd\\w(?#))");
    EXPECT_EQ(textsOf(broken.getResults()), QStringList({kLog[1], kLog[3]}));

    // One that never compiled ends with no hits, and without a failure.
    RegexDescriptor never;
    never.setReplaceDetails("");
    never.setSearchDetails("(disk=$dev");
    never.getResults().append(hitOf(std::make_shared<LineDescriptor>(9, 0, "an old hit")));
    told.clear();
    EXPECT_NO_THROW(analysis->doRegexNodeSearch(&parent, &never, counting));
    EXPECT_TRUE(never.getResults().isEmpty());
    EXPECT_EQ(never.getSearchDetails(), "(disk=sda");
    EXPECT_EQ(told.size(), 1);

    // With the statistics off nothing is counted.
    searchStats quiet;
    analysis->doRegexNodeSearch(&parent, &node, quiet);
    EXPECT_EQ(quiet.totalRegexOps.load(), 0);
    EXPECT_EQ(quiet.totalActionOps.load(), 0);
}

TEST(AnalysisRunChangedFile, AFileWrittenOverSinceItWasOpenedFailsTheSearchInsteadOfGivingMadeUpLines)
{
    struct Case
    {
        const char* how;
        QByteArray atRun;
        QStringList hits;
        bool fails;
    };
    const QByteArray opened = "INFO a\nERROR disk\nINFO b\nERROR net\n";
    const Case cases[] = {
        {"appended to", opened + "ERROR late\n", {"ERROR disk", "ERROR net"}, false},
        {"cut short", "INFO a\nERR", {}, true},
        {"written over, longer", "INFO aa\nERROR disk one\nINFO b\nERROR net two\nERROR more\n", {}, true},
        {"written over, same size", "ERROR a\nINFO disk\nINFO b\nERROR net\n", {}, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath("changing.log");
        const auto write = [&path](const QByteArray& text) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(opened);
        auto buffer = std::make_shared<DynamicBuffer>(QFileInfo(path), 1000);
        // Written in place, as a shell's ">" or a log rotation's copy-and-truncate does.
        write(c.atRun);

        auto root = treeNode("Root File");
        auto errors = addChild(root, searchNode("ERROR"));
        AnalysisRun::Setup setup;
        setup.tree = RunSnapshot::take(root);
        setup.variables = std::make_shared<VariableTable>();
        setup.fileBuffer = buffer;
        AnalysisRun run(std::move(setup));
        searchStats stats;
        const QStringList lines = run.execute(stats);
        run.commit({});
        EXPECT_EQ(textsOf(errors->getSearchDescriptor()->getResults()), c.hits) << c.how;
        EXPECT_EQ(!lines.isEmpty(), c.fails) << c.how << ": " << lines.join(" | ").toStdString();
        if (c.fails && !lines.isEmpty()) {
            EXPECT_TRUE(lines.first().startsWith("Issuing with scanning the file [0:5000]"))
                << lines.first().toStdString();
        }
    }
}

// A hit on a line that holds a byte that is not UTF-8 gives the mapping the groups of the match
// the search found there, on both engines: not those of a match of the decoded text, where the
// byte's U+FFFD is a character \S takes.
TEST(AnalysisRunInvalidBytes, TheGroupsOfAHitOnALineThatIsNotUtf8ReachTheMappingAsTheSearchMatchedThem)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("mixed.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x user=al\xffice ip=1 bytes=5 user=bob ip=2 bytes=777\nplain line\n");
    }
    const ActionTreeNode::List kinds = allPrototypes();
    for (const qint64 engine : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
        auto buffer = std::make_shared<DynamicBuffer>(QFileInfo(path), 1000);
        buffer->setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
        auto root = treeNode("Root File");
        auto users = addChild(root, searchNode("user=(\\S+) ip=\\S+ bytes=(\\d+)",
                                               mapping({group("$1", {item("upp")}),
                                                        group("$2", {item("prfx(,<,,-1)", args("", "<"))})},
                                                       kinds)));
        users->getSearchDescriptor()->setSearchType(engine);
        AnalysisRun::Setup setup;
        setup.tree = RunSnapshot::take(root);
        setup.variables = std::make_shared<VariableTable>();
        setup.commandHandlers = kinds;
        setup.fileBuffer = buffer;
        AnalysisRun run(std::move(setup));
        searchStats stats;
        EXPECT_TRUE(run.execute(stats).isEmpty()) << engine;
        run.commit({});
        EXPECT_EQ(textsOf(users->getSearchDescriptor()->getResults()),
                  QStringList({QStringLiteral("x user=al\uFFFDice ip=1 bytes=5 user=BOB ip=2 bytes=<777")}))
            << engine;
    }
}

TEST(AnalysisRunVariables, NamesAreReplacedOneVariableAfterTheOtherInTheTablesOrder)
{
    struct Case
    {
        QList<QPair<QString, QString>> variables;
        QString pattern;
        QString expected;
    };
    const Case cases[] = {
        {{}, "a$id", "a$id"},
        {{{"$id", "7"}}, "$id-$ID-$idx", "7-7-7x"},
        {{{"$id", "7"}, {"$idx", "9"}}, "$idx $id", "7x 7"},
        {{{"$idx", "9"}, {"$id", "7"}}, "$idx $id", "9 7"},
        // A value holding a later variable's name is replaced in its turn, an earlier one's is not.
        {{{"$a", "$b"}, {"$b", "2"}}, "$a $b", "2 2"},
        {{{"$b", "2"}, {"$a", "$b"}}, "$a $b", "$b 2"},
        {{{"$dot", "."}}, "x$dot", "x."},
        {{{"$gone", ""}}, "[$gone]", "[]"},
    };
    for (const Case& c : cases) {
        VariableTable table;
        for (const auto& [name, value] : c.variables)
            table.setUserVariable(name, value);
        EXPECT_EQ(AnalysisRun::putVariablesIntoPattern(c.pattern, &table), c.expected)
            << c.pattern.toStdString();
    }
}

TEST(AnalysisRunVariables, TheRunsVariablesGoBackIntoTheWindowsTableOnlyAtTheCommit)
{
    VariableTable window;
    window.setUserVariable("$kept", "old");
    window.setUserVariable("$dropped", "x");
    auto runVariables = AnalysisRun::copyVariables(window);
    runVariables->setUserVariable("$kept", "new");
    runVariables->deleteVariable("$dropped");
    runVariables->setMappingValue("$added", u"1");
    EXPECT_EQ(window.checkForVar("$kept"), "old");
    EXPECT_TRUE(window.hasVar("$dropped"));
    AnalysisRun::commitVariables(window, *runVariables);
    EXPECT_EQ(window.checkForVar("$kept"), "new");
    EXPECT_FALSE(window.hasVar("$dropped"));
    EXPECT_EQ(window.checkForVar("$added"), "1");
}

TEST(ResultLines, TheHandOverIsTheHitsLinesInOrder)
{
    auto a = std::make_shared<LineDescriptor>(5, 0, "twelve chars");
    auto b = std::make_shared<LineDescriptor>(1, 0, "");
    auto failed = std::make_shared<SearchDescriptor>();
    failed->rxMatch = std::make_shared<SearchMatch>("the command failed", MatchGroups());
    const ResultLines lines = ResultLines::fromHits({hitOf(a), hitOf(b), failed, hitOf(a)});
    EXPECT_TRUE(lines.hasList());
    ASSERT_EQ(lines.count(), 4);
    EXPECT_EQ(lines.hits().look(0)->lineDesc, a);
    EXPECT_EQ(lines.hits().look(3)->lineDesc, a);
    EXPECT_EQ(lines.hits().look(2)->lineDesc->lineText, "the command failed");
    EXPECT_EQ(lines.longestLength(), 18);
    EXPECT_EQ(lines.resultsLabelText(), "Results: 4");
    EXPECT_FALSE(ResultLines::none().hasList());
    EXPECT_EQ(ResultLines::fromHits({}).resultsLabelText(), "Results: 0");
}

TEST(ResultLines, TheWrapWidthIsAtLeastOneCharacter)
{
    struct Case
    {
        double viewer, scrollBar, text;
        qint64 expected;
    };
    const Case cases[] = {
        {830, 10, 8, 100}, {835, 10, 8, 100}, {40, 15, 8, 1}, {0, 0, 8, 1}, {500, 10, 0, 1}, {500, 10, -3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultLines::wrapWidth(c.viewer, c.scrollBar, c.text), c.expected) << c.viewer;
}

} // namespace

namespace {

TEST(AnalysisRunNodeSearch, ALargeSourceIsSearchedInPiecesKeepingItsOrder)
{
    AnalysisRun::Setup setup;
    setup.variables = std::make_shared<VariableTable>();
    AnalysisRun run(std::move(setup));
    RegexDescriptor parent;
    QStringList expected;
    const QRegularExpression oracle("n=(\\d*7)$");
    for (int i = 0; i < 50000; ++i) {
        const QString text = QStringLiteral("n=%1").arg(i);
        parent.getResults().append(hitOf(std::make_shared<LineDescriptor>(i, i * 8, text)));
        if (oracle.match(text).hasMatch())
            expected.append(text);
    }
    RegexDescriptor child;
    child.setSearchDetails("n=(\\d*7)$");
    child.setReplaceDetails("");
    searchStats stats;
    stats.enabled = true;
    run.doRegexNodeSearch(&parent, &child, stats);
    EXPECT_EQ(textsOf(child.getResults()), expected);
    EXPECT_EQ(stats.totalRegexOps.load(), 50000);
    ASSERT_FALSE(child.getResults().isEmpty());
    const auto& first = child.getResults()[0];
    EXPECT_EQ(first->lineDesc->lineNumber, 7);
    EXPECT_EQ(first->rxMatch->subString(1), "7");

    run.setKillSearch(1);
    RegexDescriptor cancelled;
    cancelled.setSearchDetails("n=");
    run.doRegexNodeSearch(&parent, &cancelled, stats);
    EXPECT_TRUE(cancelled.getResults().isEmpty());
}

// Every start of (?=[a-z]+Z) reads to the end of the letters and fails, well inside PCRE2's match
// limit, so one match over a line of a million letters takes many minutes: Cancel has to reach
// inside it.
TEST(AnalysisRunNodeSearch, CancelEndsTheMatchOfALongLine)
{
    AnalysisRun::Setup setup;
    setup.variables = std::make_shared<VariableTable>();
    AnalysisRun run(std::move(setup));
    RegexDescriptor parent;
    parent.getResults().append(
        hitOf(std::make_shared<LineDescriptor>(0, 0, QStringLiteral("took=1ms ") + QString(1000000, u'a'))));
    RegexDescriptor child;
    child.setSearchDetails("(?=[a-z]+Z)");
    child.setReplaceDetails("");
    std::atomic<bool> searching{false};
    run.setPhaseObserver([&](ProgressMsgDesc::Phase phase) {
        if (phase == ProgressMsgDesc::Phase::NodeSearch)
            searching = true;
    });
    searchStats stats;
    std::thread worker([&] { run.doRegexNodeSearch(&parent, &child, stats); });
    while (!searching)
        std::this_thread::yield();
    // Cancel once the match of the line has begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run.setKillSearch(1);
    worker.join();
    EXPECT_TRUE(child.getResults().isEmpty());
}

} // namespace

namespace {

// The control kinds through a whole run.
class ControlRunFixture : public RunFixture
{
protected:
    static std::shared_ptr<ViewNode> root(const QList<std::shared_ptr<ViewNode>>& items)
    {
        auto top = std::make_shared<ViewNode>("Mappings");
        for (const auto& item : items)
            top->appendChild(item);
        return top;
    }
    ActionTreeNode::Ptr tree(const QList<std::shared_ptr<ViewNode>>& items)
    {
        return MappingTreeConverter::fromView(*root(items), kinds);
    }
};

TEST_F(ControlRunFixture, SystemCommandsOfASearchWithoutAPatternGiveItsHits)
{
    auto top = treeNode("Root File");
    auto commands = addChild(
        top, searchNode("", tree({item("sysc(printf)", args("printf 'one\\ntwo\\n'")), item("upp")})));
    auto child = addChild(commands, searchNode("^t"));
    auto failing = addChild(top, searchNode("", tree({item("sysc(exit)", args("echo partial; exit 3"))})));
    const QStringList errors = run(top);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(hitsOf(commands), QStringList({"one", "two", ""}));
    EXPECT_EQ(hitsOf(child), QStringList({"two"}));
    // A command that fails ends in a line that says so, shown like any other.
    const QStringList failed = hitsOf(failing);
    ASSERT_EQ(failed.size(), 3);
    EXPECT_EQ(failed[0], "partial");
    EXPECT_TRUE(failed[2].endsWith(SystemCallActionTreeNode::kFailureSuffix)) << failed[2].toStdString();
    EXPECT_EQ(ResultLines::fromHits(failing->getSearchDescriptor()->getResults())
                  .hits()
                  .look(2)
                  ->lineDesc->lineText,
              failed[2]);
}

TEST_F(ControlRunFixture, LineWindowsLimitWhichLinesCountForTheirSearchOnly)
{
    const auto window = [](const QString& kind, const QString& a, const QString& b) {
        return item(kind + "(" + a + "," + b + ",,-1)", args(a, b));
    };
    auto top = treeNode("Root File");
    auto lines = addChild(top, searchNode("ERROR|INFO", tree({window("linew", "2", "4")})));
    auto extra = addChild(top, searchNode("WARN", tree({window("linep", "1", "")})));
    auto anchored = addChild(top, searchNode("ERROR|INFO", tree({window("anchw", "WARN", "net=")})));
    auto plain = addChild(top, searchNode("ERROR|INFO"));
    auto child = addChild(anchored, searchNode("INFO"));
    EXPECT_TRUE(run(top).isEmpty());
    EXPECT_EQ(hitsOf(lines), QStringList({kLog[1], kLog[3]}));
    EXPECT_EQ(hitsOf(extra), QStringList({kLog[2], kLog[3]}));
    // From the start line up to, not including, the end line.
    EXPECT_EQ(hitsOf(anchored), QStringList({kLog[3], kLog[4]}));
    EXPECT_EQ(hitsOf(plain).size(), 5);
    EXPECT_EQ(hitsOf(child), QStringList({kLog[4]}));
}

// An anchor pattern that does not compile is told nowhere until an evaluation needs it: there it
// ends the file pass, whose searches keep their hits up to that line, and becomes one of the run's
// error lines; the mapping and the child searches go on with those hits.
TEST_F(ControlRunFixture, AnAnchorPatternThatDoesNotCompileEndsTheFilePassWhereItIsNeeded)
{
    const auto anchor = [](const QString& start, const QString& end) {
        return item("anchw(" + start + "," + end + ",,-1)", args(start, end));
    };
    auto top = treeNode("Root File");
    auto before = addChild(top, searchNode("ERROR"));
    auto beforeChild = addChild(before, searchNode("sd[ab]"));
    auto never = addChild(top, searchNode("ERROR|INFO", tree({anchor("NOWHERE", "(")})));
    auto anchored = addChild(top, searchNode(".", tree({anchor("WARN", "(")})));
    auto after = addChild(top, searchNode("ERROR|INFO"));
    const QStringList errors = run(top);
    // The window opens on the line of WARN, the third, and the evaluation on the next needs the end.
    EXPECT_EQ(errors, QStringList{"Anchor window pattern does not compile: missing closing parenthesis at "
                                  "offset 1 of the end pattern (; the file search stopped at line 4"});
    EXPECT_EQ(hitsOf(before), QStringList({kLog[1], kLog[3]}));
    EXPECT_EQ(hitsOf(beforeChild), QStringList({kLog[1], kLog[3]}));
    EXPECT_TRUE(hitsOf(never).isEmpty());
    EXPECT_EQ(hitsOf(anchored), QStringList({kLog[2]}));
    EXPECT_EQ(hitsOf(after), QStringList({kLog[0], kLog[1]}));
}

TEST_F(ControlRunFixture, AVariableAMappingAssignsReachesTheChildSearchesOfTheSameRun)
{
    auto top = treeNode("Root File");
    auto parent = addChild(top, searchNode("ERROR (\\w+)=(\\w+)",
                                           tree({group("$2", {item("var(,$dev,,-1)", args("", "$dev"))})})));
    auto child = addChild(parent, searchNode("=$dev\\b"));
    EXPECT_TRUE(run(top).isEmpty());
    // The last hit's device, assigned during the parent's mapping, is in the child's pattern, and
    // stays there.
    EXPECT_EQ(hitsOf(child), QStringList({kLog[5]}));
    EXPECT_EQ(variables->checkForVar("$dev"), "eth0");
    EXPECT_EQ(child->getSearchDescriptor()->getSearchDetails(), "=eth0\\b");
}

TEST_F(ControlRunFixture, AScriptThatNeverEndsStopsOnCancelAndTheRunGoesOn)
{
    auto top = treeNode("Root File");
    auto looping = addChild(
        top,
        searchNode(
            "WARN",
            tree({group("$0", {item("script(spin)", args("spin", "While True\nWend\nPrint(\"never\")"))})})));
    auto after = addChild(top, searchNode("INFO"));
    auto analysis = makeRun(top);
    // The cancel comes once the hits are in and their mapping, with the endless script, has begun
    // (a slow build may take longer than any fixed time to get there).
    std::atomic<bool> mapping{false};
    analysis->setPhaseObserver([&mapping](ProgressMsgDesc::Phase phase) {
        if (phase == ProgressMsgDesc::Phase::Mapping)
            mapping = true;
    });
    std::thread canceller([&analysis, &mapping] {
        while (!mapping)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        analysis->setKillSearch(1);
    });
    const QStringList errors = analysis->execute(stats);
    canceller.join();
    analysis->commit(testColour);
    // The line the script was stopped on keeps its text and says why.
    EXPECT_EQ(errors, QStringList({"Mapping Error <The script spin was cancelled> CMD: script Match: " +
                                   kLog[2] + " String<0:28> :: " + kLog[2]}));
    EXPECT_EQ(hitsOf(looping), QStringList({kLog[2]}));
    EXPECT_EQ(hitsOf(after), QStringList({kLog[0], kLog[4]}));
    EXPECT_EQ(after->textColor, kResultsColour) << "the run went on after the script";
}

} // namespace
