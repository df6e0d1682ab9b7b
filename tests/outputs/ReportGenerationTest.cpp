/*
 * Builds a small tree of report nodes, writes commands as the texts a mapping tree holds, runs the
 * generation over a made-up list of run results and checks what each report then contains. Data
 * goes from report() through generate() into the result list of a node's search, which linesOf()
 * exposes for both setting up and checking. Placement by line number is checked against
 * hand-written lists and against oneByOne(), a plain model of the rule. Later tests turn to
 * generation from a single action node, which throws in cases that the text-driven way passes
 * over, and to finding report actions in an analysis tree.
 */
#include "OutputFixtures.h"

#include "actions/ReportActionTreeNode.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "outputs/PostRunCommand.h"
#include "outputs/ReportCommand.h"
#include "outputs/ReportGeneration.h"
#include "platform/Exceptions.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace OutputFixtures;

namespace {

// The default "no" keeps a report's old lines, so a test has to pass "yes" where it wants the
// report emptied first.
QString report(const QString& amount, const QString& inputBase, const QString& outputBase = "no")
{
    // The keyword and its parenthesis take seven characters, which a later test relies on when it
    // cuts them off with mid(7).
    return actionText("report", amount, inputBase, outputBase);
}

// Googletest constructs the fixture anew for each test, so lines put into alpha or beta in one
// test do not reach the next. Within a test they stay, and tests that loop over cases reset them.
class ReportsTest : public ::testing::Test
{
protected:
    ReportsTest()
    {
        // The root has no search of its own, while its two children do; linesOf() therefore works
        // on the children but not on the root.
        reports = node("Reports", false);
        alpha = addChild(reports, node("Alpha"));
        beta = addChild(reports, node("Beta"));
    }

    // Returns a reference into the node's search, so assigning to it sets the report's starting
    // lines. The node must have a search: for one made with withSearch false there is nothing to
    // dereference, and tests check getSearchDescriptor() instead.
    SearchResults& linesOf(const std::shared_ptr<MyTreeViewNode>& report) const
    {
        return report->getSearchDescriptor()->getResults();
    }

    // The results go on by reference, without a copy, so a test can pass a report's own list and
    // have source and target be the same object.
    void generate(const QStringList& texts, const SearchResults& results, bool onlyAuto = false) const
    {
        ReportGeneration::generateReports(texts, reports.get(), results, onlyAuto);
    }

    std::shared_ptr<MyTreeViewNode> reports, alpha, beta;
};

// The insertion that "byLines" stands for: each copy before the first line with a greater number,
// every walk from the top.
SearchResults oneByOne(const SearchResults& old, const SearchResults& given)
{
    // Works on a plain list of the records and puts the given records in themselves, not copies.
    // Comparisons with the real merge must therefore go by numbers or texts, since the pointers
    // differ.
    QList<std::shared_ptr<SearchDescriptor>> report = recordsOf(old);
    for (const auto& result : given) {
        qsizetype at = 0;
        // With <= an equal number is passed, so a new line lands behind its equals. The walk stops
        // at the first greater number even in an unsorted list: 5 into 9, 2 stops at once and
        // gives 5, 9, 2.
        while (at < report.size() && report[at]->lineDesc->lineNumber <= result->lineDesc->lineNumber)
            ++at;
        report.insert(at, result);
    }
    SearchResults out;
    for (const auto& r : report)
        out.append(r);
    return out;
}

} // namespace

TEST(ReportCommand, FieldsSplitAtDoubleColons)
{
    // The first three fields are the input, the rest what is read from it. An empty inputBase
    // gives the mode "byLines", but "::auto" gives an empty mode and so None, because there the
    // mode part is present and blank. In "R::Head::more" the third part is dropped. Mode, flag and
    // "yes" count in any case, though their spelling is kept.
    struct Case
    {
        QString amount, inputBase, outputBase;
        QString name, heading, mode, autoFlag;
        ReportCommand::Mode kind;
        bool clears, isAuto;
    } cases[] = {
        {"R", "byLines::auto", "yes", "R", "", "byLines", "auto", ReportCommand::Mode::ByLines, true, true},
        {"R::Head", "BYCMDSAPPEND::no_auto", "YES", "R", "Head", "BYCMDSAPPEND", "no_auto",
         ReportCommand::Mode::ByCmdsAppend, true, false},
        {"R::Head::more", "byCmdsPrepend", "no", "R", "Head", "byCmdsPrepend", "no_auto",
         ReportCommand::Mode::ByCmdsPrepend, false, false},
        {"R::", "", "", "R", "", "byLines", "no_auto", ReportCommand::Mode::ByLines, false, false},
        {"", "::auto", "yes", "", "", "", "auto", ReportCommand::Mode::None, true, true},
        {"R", "sideways::AUTO", "no", "R", "", "sideways", "AUTO", ReportCommand::Mode::None, false, true},
    };
    for (const Case& c : cases) {
        OperationDescriptor arguments;
        arguments.amount = c.amount;
        arguments.inputBase = c.inputBase;
        arguments.outputBase = c.outputBase;
        const ReportCommand command = ReportCommand::fromArguments(arguments);
        // Names the failing row in the output; without it the shared expectations below would not
        // tell which case broke.
        const std::string label = (c.amount + "|" + c.inputBase).toStdString();
        EXPECT_EQ(command.name, c.name) << label;
        EXPECT_EQ(command.heading, c.heading) << label;
        EXPECT_EQ(command.mode, c.mode) << label;
        EXPECT_EQ(command.autoFlag, c.autoFlag) << label;
        EXPECT_EQ(command.modeKind(), c.kind) << label;
        EXPECT_EQ(command.clearsFirst(), c.clears) << label;
        EXPECT_EQ(command.isAuto(), c.isAuto) << label;
    }
}

TEST_F(ReportsTest, BlockModesAddAHeadingAndCopiesBehindOrInFront)
{
    const SearchResults run = lines({10, 20});
    linesOf(alpha) = lines({1});
    linesOf(beta) = lines({1});
    // The names are written in another case than the nodes "Alpha" and "Beta", so this also shows
    // that reports are matched without regard to case.
    generate({report("alpha::Head", "byCmdsAppend::no_auto"), report("BETA::Head", "BYCMDSPREPEND")}, run);

    EXPECT_EQ(textsOf(linesOf(alpha)), QStringList({"L1", "Head", "L10", "L20"}));
    // The heading is a line too and takes the number of the first result, which is why 10 appears
    // twice.
    EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({1, 10, 10, 20}));
    EXPECT_EQ(textsOf(linesOf(beta)), QStringList({"Head", "L10", "L20", "L1"}));
    const SearchDescriptor& heading = *linesOf(alpha)[1];
    EXPECT_EQ(heading.lineDesc->filePosition, 100);
    EXPECT_TRUE(heading.lineDesc->metaData.isEmpty());
    // Copies are records of their own: no match, no sub-hits, a line of their own.
    const SearchDescriptor& copy = *linesOf(alpha)[2];
    EXPECT_NE(linesOf(alpha)[2], run[0]);
    EXPECT_NE(copy.lineDesc, run[0]->lineDesc);
    EXPECT_EQ(copy.rxMatch, nullptr);
    EXPECT_TRUE(copy.subDescs.isEmpty());
}

TEST_F(ReportsTest, CopiesCarryTheSpansOfTheLineButNotItsChanges)
{
    auto result = line(4, "abcdef");
    result->lineDesc->metaData.emplaceBack(1, 2, QStringLiteral("upp"), QVariant());
    generate({report("Alpha", "byCmdsAppend")}, {result});
    const auto& copy = linesOf(alpha)[0]->lineDesc;
    ASSERT_EQ(copy->metaData.size(), 1);
    EXPECT_EQ(copy->metaData[0].cmds[0].cmd, "upp");
    // Text and spans are changed on the copy only; if the two shared a line or its span list, the
    // checks on the source below would see the change.
    copy->lineText = "changed";
    copy->metaData.clear();
    EXPECT_EQ(result->lineDesc->lineText, "abcdef");
    EXPECT_EQ(result->lineDesc->metaData.size(), 1);
}

TEST_F(ReportsTest, ByLinesPlacesCopiesByLineNumber)
{
    // Each row gives the report's lines, the run's lines and the numbers expected after the merge.
    // In "mixed", 7 goes before 9, the new 9 behind the old one and 2 to the front, giving 2, 5,
    // 7, 9, 9.
    struct Case
    {
        const char* name;
        SearchResults report;
        SearchResults given;
        QList<qint64> expected;
    } cases[] = {
        {"in the middle", lines({3, 7}), lines({5}), {3, 5, 7}},
        {"in front", lines({3, 7}), lines({1}), {1, 3, 7}},
        {"at the end", lines({3, 7}), lines({9}), {3, 7, 9}},
        {"an equal goes after", lines({3, 7}), lines({7}), {3, 7, 7}},
        {"given in any order", lines({5}), lines({8, 1}), {1, 5, 8}},
        {"mixed", lines({5, 9}), lines({7, 9, 2}), {2, 5, 7, 9, 9}},
        {"unsorted report", lines({9, 2}), lines({5}), {5, 9, 2}},
        {"nothing given", lines({3, 7}), {}, {3, 7}},
    };
    for (Case& c : cases) {
        // Kept aside because generate() changes the report's list, and oneByOne() needs the lines
        // as they were before.
        const SearchResults old = c.report;
        linesOf(alpha) = c.report;
        // Were the heading added in this mode, it would show as one more number in the list.
        generate({report("Alpha::ignored heading", "byLines")}, c.given);
        EXPECT_EQ(numbersOf(linesOf(alpha)), c.expected) << c.name;
        EXPECT_EQ(numbersOf(linesOf(alpha)), numbersOf(oneByOne(old, c.given))) << c.name;
        // Compares pointers, not contents. This holds because the reports here start with lines;
        // an empty one takes the given records themselves.
        for (const auto& entry : linesOf(alpha))
            EXPECT_FALSE(recordsOf(c.given).contains(entry)) << c.name << ": copies, not the results";
    }
}

TEST_F(ReportsTest, ByLinesIntoAnEmptyReportTakesTheResultsThemselves)
{
    // The numbers fall on purpose: 30, 10 coming out unchanged shows that filling an empty report
    // does not sort.
    const SearchResults run = lines({30, 10});
    generate({report("Alpha::Head", "byLines")}, run);
    EXPECT_EQ(recordsOf(linesOf(alpha)), recordsOf(run)) << "the very records, in run order, no heading";
    // Again without clearing: every line twice, each copy behind its equal.
    generate({report("Alpha", "byLines")}, lines({10, 30}));
    // The report holds 30, 10 at this point. The copy of 10 stops before 30, giving 10, 30, 10;
    // the copy of 30 then finds nothing greater and goes to the end.
    EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({10, 30, 10, 30}));
}

TEST_F(ReportsTest, TheMergeMatchesOneByOneInsertion)
{
    // The fixed seed makes every run draw the same lists, so a failing round can be repeated.
    QRandomGenerator random(19);
    for (int round = 0; round < 200; ++round) {
        SearchResults old, given;
        // The upper bound is exclusive, so this gives 1 to 11 lines. It starts at 1 because
        // byLines keeps run order in an empty report, where one-by-one insertion would order the
        // lines by number.
        const int oldCount = int(random.bounded(1, 12));
        const int givenCount = int(random.bounded(0, 12));
        qint64 n = 0;
        for (int i = 0; i < oldCount; ++i) {
            // Mostly sorted, sometimes not, with repeats; every line's text tells it apart.
            n = random.bounded(4) == 0 ? random.bounded(20) : n + random.bounded(3);
            old.append(line(n, QStringLiteral("old%1").arg(i)));
        }
        for (int i = 0; i < givenCount; ++i)
            given.append(line(random.bounded(25), QStringLiteral("new%1").arg(i)));
        SearchResults merged = old;
        ReportGeneration::mergeByLines(merged, given);
        // Texts rather than numbers are compared, so two lines with the same number in the wrong
        // order are noticed as well.
        ASSERT_EQ(textsOf(merged), textsOf(oneByOne(old, given))) << "round " << round;
    }
}

TEST_F(ReportsTest, ClearFlagModeAndNamesFollowTheCommand)
{
    linesOf(alpha) = lines({1, 2});
    linesOf(beta) = lines({1, 2});
    // A mode that is none of the three: emptied with "yes", untouched with "no".
    generate({report("Alpha", "sideways", "YES"), report("Beta", "sideways", "no")}, lines({5}));
    EXPECT_TRUE(linesOf(alpha).isEmpty());
    EXPECT_EQ(numbersOf(linesOf(beta)), QList<qint64>({1, 2}));
    // A name no report has changes nothing.
    generate({report("Gamma", "byLines", "yes")}, lines({5}));
    EXPECT_EQ(numbersOf(linesOf(beta)), QList<qint64>({1, 2}));
    // An empty run list in a block mode adds nothing, not even the heading; "yes" still empties.
    generate({report("Beta::Head", "byCmdsAppend", "yes")}, {});
    EXPECT_TRUE(linesOf(beta).isEmpty());
}

TEST_F(ReportsTest, EveryReportOfTheNameIsFilledAndEveryCommandActsInOrder)
{
    // Differs from the fixture's "Alpha" only in case, so both commands below match both nodes.
    auto second = addChild(reports, node("alpha"));
    generate({report("ALPHA::H", "byCmdsAppend"), report("Alpha::H", "byCmdsAppend")}, lines({4}));
    // Two commands, each adding a heading and one line, leave four entries, in command order.
    EXPECT_EQ(textsOf(linesOf(alpha)), QStringList({"H", "L4", "H", "L4"}));
    EXPECT_EQ(textsOf(linesOf(second)), QStringList({"H", "L4", "H", "L4"}));
    EXPECT_NE(linesOf(alpha)[0], linesOf(second)[0]) << "each report its own heading";
}

TEST_F(ReportsTest, OnlyAutoTakesTheAutoActions)
{
    linesOf(alpha) = lines({1});
    linesOf(beta) = lines({1});
    // The last argument of generate() limits the run to auto actions. "AUTO" counts in capitals,
    // and the third command, which has no flag, is treated like "no_auto".
    generate({report("Alpha", "byCmdsAppend::AUTO", "yes"), report("Beta", "byCmdsAppend::no_auto", "yes"),
              report("Beta", "byCmdsAppend", "yes")},
             lines({7}), true);
    EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({7}));
    EXPECT_EQ(numbersOf(linesOf(beta)), QList<qint64>({1})) << "skipped entirely, not emptied";
}

TEST_F(ReportsTest, TheTextFormReadsInAnyCaseWithExtraParentheses)
{
    const QString text = report("Alpha", "byCmdsAppend");
    generate({"REPORT(" + text.mid(7) + ")", "Report(" + text.mid(7)}, lines({3}));
    EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({3, 3}));
    // A name with an escaped comma reads whole; other texts are passed over.
    auto comma = addChild(reports, node("a,b"));
    generate({report("a,b", "byLines"), "sysc(echo,,,-1)", "$1"}, lines({6}));
    EXPECT_EQ(numbersOf(linesOf(comma)), QList<qint64>({6}));
}

TEST_F(ReportsTest, CommandsWithoutAReportToFillChangeNothingAndTheRestGoOn)
{
    // A node without a search, as a report that was not applied has. This way of generating skips
    // it silently, whereas the forced generation throws.
    auto unapplied = addChild(reports, node("Fresh", false));
    generate(
        {report("", "byLines", "yes"), report("Fresh", "byCmdsAppend", "yes"), report("Alpha", "byLines")},
        lines({8}));
    // Skipping must not create a search for the node either, even though the command says "yes".
    EXPECT_EQ(unapplied->getSearchDescriptor(), nullptr);
    EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({8})) << "the last command still ran";
}

// A command that cannot be read ends the whole generation there: the reports filled before it
// keep their new lines, the commands after it are not carried out, and the failure goes on to the
// caller with the command's text.
TEST_F(ReportsTest, ACommandThatCannotBeReadEndsTheGenerationThere)
{
    struct Case
    {
        const char* name;
        QString unreadable;
    };
    // The first text fails for want of separators, the second because "many" stands where a number
    // is needed.
    const Case cases[] = {
        {"no separator", "report(no separator)"},
        {"a size that is no number", "report(Beta,byLines,no,many)"},
    };
    for (const Case& c : cases) {
        linesOf(alpha) = lines({1});
        linesOf(beta) = lines({1});
        try {
            // The unreadable command stands between two good ones. That Alpha is filled shows
            // commands are read as their turn comes, not all in advance.
            generate({report("Alpha", "byCmdsAppend"), c.unreadable, report("Beta", "byCmdsAppend", "yes")},
                     lines({4, 6}));
            ADD_FAILURE() << c.name << ": the generation went on";
        } catch (const RuntimeException& e) {
            // The reader's own error, passed on unchanged.
            QString raised;
            try {
                // Reads the same text directly to obtain the expected message, so the wording is
                // not repeated in the test.
                ReportCommand::fromArguments(PostRunCommand::readReport(c.unreadable));
            } catch (const RuntimeException& own) {
                raised = own.message();
            }
            // Without this, two empty messages would compare as equal and the next check would
            // prove nothing.
            EXPECT_FALSE(raised.isEmpty()) << c.name;
            EXPECT_EQ(e.message(), raised) << c.name;
        }
        EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({1, 4, 6})) << c.name << ": filled before, kept";
        EXPECT_EQ(numbersOf(linesOf(beta)), QList<qint64>({1})) << c.name << ": neither emptied nor filled";
    }
}

TEST_F(ReportsTest, AReportFedFromItsOwnListNeverLoops)
{
    // The search that ran is the report itself.
    SearchResults& own = linesOf(alpha);
    // own refers to alpha's list, so the calls below pass the very list that the generation
    // changes. Only the lines present at the start of a call may count as given; otherwise
    // appending would go on feeding itself.
    own = lines({1, 2});
    generate({report("Alpha", "byCmdsAppend")}, own);
    EXPECT_EQ(numbersOf(own), QList<qint64>({1, 2, 1, 2}));
    generate({report("Alpha", "byLines")}, own);
    // Given 1, 2, 1, 2 into the same list: each copy of 1 goes before the first 2, which stands
    // directly behind the leading ones, and each copy of 2 goes to the end. Four old and four new
    // lines make eight.
    EXPECT_EQ(numbersOf(own), QList<qint64>({1, 1, 1, 2, 1, 2, 2, 2}))
        << "each before the first greater line";
    generate({report("Alpha", "byLines", "yes")}, own);
    // Emptying the report also empties the list passed in, so eight lines can come back only if
    // they were held before the clearing.
    EXPECT_EQ(own.size(), 8) << "emptied, then given its old lines back";
}

// A result without a line cannot be copied: the generation ends there, and the lines made before it
// stay in the report.
TEST_F(ReportsTest, AResultWithoutALineEndsTheGenerationThere)
{
    for (const QString& mode : {QString("byCmdsAppend"), QString("byLines")}) {
        // A starting line is needed for byLines: into an empty report it would put the given
        // records themselves and make no copies.
        linesOf(alpha) = lines({1});
        linesOf(beta) = lines({1});
        SearchResults run = lines({2});
        run.append(std::make_shared<SearchDescriptor>());
        run.append(line(3));
        EXPECT_THROW(generate({report("Alpha", mode), report("Beta", mode)}, run), NilObjectException)
            << mode.toStdString();
        EXPECT_EQ(numbersOf(linesOf(alpha)), QList<qint64>({1, 2})) << mode.toStdString();
        // The second command is not reached, so beta keeps just its starting line.
        EXPECT_EQ(numbersOf(linesOf(beta)), QList<qint64>({1})) << mode.toStdString();
    }
}

TEST_F(ReportsTest, ForcedGenerationUsesTheActionsOwnRecordWhateverItsAutoFlag)
{
    ReportActionTreeNode action(report("Alpha::H", "byCmdsPrepend::no_auto", "yes"));
    // The constructor sets only the name; the command is stored separately. The name is therefore
    // read as a report text and its arguments are handed over as a string, without which the
    // action would count as having no command.
    action.setValueFromString(PostRunCommand::readReport(action.getName()).getAsString());
    linesOf(alpha) = lines({1});
    const SearchResults given = lines({5, 6});
    ReportGeneration::forcedReportGeneration(action, given, reports.get());
    EXPECT_EQ(textsOf(linesOf(alpha)), QStringList({"H", "L5", "L6"}));
    EXPECT_EQ(given.size(), 2) << "the given list is only read";

    // An action without a command, or without a report name, fails before any report changes.
    ReportActionTreeNode bare("report()");
    // No value was set on this action, so it has no command to carry out.
    EXPECT_THROW(ReportGeneration::forcedReportGeneration(bare, given, reports.get()), NilObjectException);
    ReportActionTreeNode nameless(report("", "byLines", "yes"));
    nameless.setValueFromString(PostRunCommand::readReport(nameless.getName()).getAsString());
    // Here a command exists but its name is empty, hence the other exception type. The text-driven
    // generation passes over the same command without failing.
    EXPECT_THROW(ReportGeneration::forcedReportGeneration(nameless, given, reports.get()),
                 InvalidArgumentException);
    EXPECT_EQ(textsOf(linesOf(alpha)), QStringList({"H", "L5", "L6"}));
}

// On demand, a report of the name that was never applied fails the generation where its command
// would change it; the reports of the name before it keep what they were given.
TEST_F(ReportsTest, ForcedGenerationFailsAtAReportNeverApplied)
{
    // The matching nodes stand in the order "Alpha", "ALPHA", "alpha". The middle one has no
    // search, so the first shows what was done before the failure and the last that nothing
    // followed it.
    auto fresh = addChild(reports, node("ALPHA", false));
    auto after = addChild(reports, node("alpha"));
    // The command fails when it would clear or fill the report. byLines fails even with nothing
    // given, while byCmdsAppend with nothing given adds nothing and passes. An unknown mode fails
    // only with "yes", since then it would still clear.
    struct Case
    {
        QString inputBase;
        QString clear;
        bool givenEmpty;
        bool fails;
    } cases[] = {
        {"byLines", "no", true, true},       {"byCmdsAppend", "no", false, true},
        {"byCmdsAppend", "no", true, false}, {"byCmdsPrepend", "yes", true, true},
        {"sideways", "yes", false, true},    {"sideways", "no", false, false},
    };
    for (const Case& c : cases) {
        ReportActionTreeNode action(report("Alpha", c.inputBase, c.clear));
        action.setValueFromString(PostRunCommand::readReport(action.getName()).getAsString());
        // Reset for each case, because the reports filled by the previous one keep their lines.
        linesOf(alpha) = lines({1});
        linesOf(after) = lines({1});
        const SearchResults given = c.givenEmpty ? SearchResults() : lines({5});
        const std::string label = (c.inputBase + " " + c.clear).toStdString();
        if (c.fails) {
            try {
                ReportGeneration::forcedReportGeneration(action, given, reports.get());
                ADD_FAILURE() << label;
            } catch (const NilObjectException& e) {
                // The message names the report as its node spells it, "ALPHA", and not as the
                // command does, "Alpha".
                EXPECT_EQ(e.message(),
                          ReportGeneration::kNoSearchPrefix + "ALPHA" + ReportGeneration::kNoSearchSuffix);
            }
            EXPECT_EQ(numbersOf(linesOf(after)), QList<qint64>({1})) << label << ": not reached";
        } else {
            ReportGeneration::forcedReportGeneration(action, given, reports.get());
        }
        if (c.inputBase == "byLines" || c.inputBase == "byCmdsAppend") {
            // These rows do not clear and have no heading, so the count is the starting line plus
            // the one given line, if there is one.
            EXPECT_EQ(numbersOf(linesOf(alpha)).size(), c.givenEmpty ? 1 : 2) << label << ": filled first";
        }
    }
    EXPECT_EQ(fresh->getSearchDescriptor(), nullptr);
}

TEST(ReportActionDiscovery, ReportActionsComeDepthFirstFromTheRootAndItsDirectSubNodes)
{
    const auto reportAction = [](const QString& name) {
        return std::make_shared<ReportActionTreeNode>(name);
    };
    // Hangs the actions below a mapping root and sets that root on the node's search, so the node
    // must have been made with a search.
    const auto withActions = [](const std::shared_ptr<MyTreeViewNode>& n, const ActionTreeNode::List& subs) {
        auto root = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
        for (const auto& sub : subs)
            root->addSubNode(sub);
        n->getSearchDescriptor()->setActionDetails(root);
        return root;
    };
    auto rootFile = node("Root File", false);
    auto a = addChild(rootFile, node("A"));
    auto b = addChild(a, node("B"));
    auto d = addChild(b, node("D"));
    auto c = addChild(a, node("C"));
    // This node has a search but no actions. Its child E is still expected in the result, so the
    // walk has to go on below a node that yields nothing itself.
    auto unapplied = addChild(rootFile, node("never applied"));
    addChild(unapplied, node("E"));

    auto a1 = reportAction("a1"), a2 = reportAction("a2");
    auto group = std::make_shared<GrpTreeViewNode>(QStringLiteral("$1"));
    // Sits two levels below the mapping root, and so must not be found: the search looks at the
    // root and its direct sub-nodes only.
    group->addSubNode(reportAction("deep"));
    withActions(a, {a1, group, a2});
    auto bRoot = reportAction("b-root");
    // Here the action root is itself the report action, with no mapping node above it.
    b->getSearchDescriptor()->setActionDetails(bRoot);
    auto d1 = reportAction("d1");
    withActions(d, {d1});
    auto c1 = reportAction("c1");
    withActions(c, {c1});
    auto e1 = reportAction("e1");
    withActions(std::static_pointer_cast<MyTreeViewNode>(unapplied->children[0]), {e1});

    const auto pairs = ReportGeneration::findReportActions(*rootFile);
    QStringList names;
    for (const auto& pair : pairs)
        names.append(pair.first->getName());
    // Each node comes before its children, and a whole branch before the next sibling: D, below B,
    // comes before C. "deep" is absent.
    EXPECT_EQ(names, QStringList({"a1", "a2", "b-root", "d1", "c1", "e1"}));
    // The second part of a pair is the search of the node that holds the action, so a1 and a2
    // share one.
    EXPECT_EQ(pairs[0].second, a->getSearchDescriptor());
    EXPECT_EQ(pairs[1].second, a->getSearchDescriptor());
    EXPECT_EQ(pairs[0].first, a1) << "the live action, not a copy";
    EXPECT_TRUE(ReportGeneration::findReportActions(*node("Root File", false)).isEmpty());
}
