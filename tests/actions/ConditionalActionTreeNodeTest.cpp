/*
 * Runs conditional nodes through the recording walk and through direct calls, and checks which
 * child actions end up as spans on a line. Three tests turn view nodes into an action tree with
 * the prototypes, search sample lines with it and compare the recorded spans and error lines with
 * what is expected. Two tests hand a node its record, test a text and read the state left behind,
 * one of them holding the answers against a plain PCRE2 matcher. The last test walks on a second
 * thread and stops it midway through a shared atomic.
 */
#include "ControlTestSupport.h"

#include "actions/ConditionalActionTreeNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Each span of a hit as "start..end cmd".
QStringList spansOf(const SearchDescriptor& hit)
{
    QStringList out;
    // Both ends of a span are inclusive, so the 42 of v=42 reads as 2..3. Only the first command
    // is printed, so a span has to carry at least one.
    for (const auto& span : hit.lineDesc->metaData)
        out.append(QStringLiteral("%1..%2 %3").arg(span.startIdx).arg(span.endIdx).arg(span.cmds[0].cmd));
    return out;
}

// The outer list has one entry per hit, in result order. A hit that recorded nothing is an empty
// list and is not left out, which is how the tables show where recording stopped.
struct Recorded
{
    QList<QStringList> spans;
    QStringList errors;
};

Recorded record(const QString& pattern, const QStringList& lines, const ActionTreeNode::Ptr& tree)
{
    Recorded out;
    // The search ends with this function. Its spans are copied out as strings, so a test can
    // compare them afterwards.
    const std::unique_ptr<RegexDescriptor> search = recordedSearch(pattern, lines, tree, out.errors);
    for (const auto& hit : search->getResults())
        out.spans.append(spansOf(*hit));
    return out;
}

std::shared_ptr<ViewNode> conditional(const QString& pattern,
                                      const QList<std::shared_ptr<ViewNode>>& children)
{
    // The pattern appears twice: in the text, where only the keyword matters for picking the kind,
    // and in the record, from which the node takes what it tests.
    return withChildren(item("if(" + pattern + ",,,-1)", args(pattern, "", "")), children);
}

// Tells when the walk has reached it: the actions after it are being recorded.
class Reached : public ActionTreeNode
{
public:
    Reached() { setType("reached"); }
    // Leaves no span, so a check for empty metadata speaks only of the other actions.
    void doMetaAction(SearchDescriptor&, qint64, qint64) override { reached = true; }
    bool usesGroupText() const override { return false; }
    // Atomic because the walking thread sets it while the test thread polls it.
    std::atomic<bool> reached{false};
};

} // namespace

TEST(ConditionalActionTreeNode, GatesItsOwnChildrenOnTheGroupText)
{
    const auto prototypes = allPrototypes();
    // Two gates traced: with ^4 and 2$ on the groups 42, 12 and 99, the first opens for 42 alone,
    // the second for 42 and 12, and 99 opens neither.
    struct Case
    {
        const char* name;
        QList<std::shared_ptr<ViewNode>> group1;
        QStringList lines;
        QList<QStringList> spans;
    } cases[] = {
        {"a match records the child over the group",
         {conditional("^4", {item("d2h")})},
         {"v=42", "v=24"},
         {{"2..3 d2h"}, {}}},
        {"the pattern may match inside the text",
         {conditional("b", {item("upp")})},
         {"v=abc"},
         {{"2..4 upp"}}},
        {"a sibling after the conditional records for every hit",
         {conditional("^4", {item("d2h")}), item("low")},
         {"v=42", "v=24"},
         {{"2..3 d2h", "2..3 low"}, {"2..3 low"}}},
        {"a grandchild never records",
         {conditional("4", {withChildren(item("d2h"), {item("upp")})})},
         {"v=42"},
         {{"2..3 d2h"}}},
        {"a conditional under a conditional gates nothing",
         {conditional("4", {conditional("4", {item("upp")})})},
         {"v=42"},
         {{}}},
        {"two conditionals decide apart",
         {conditional("^4", {item("d2h")}), conditional("2$", {item("upp")})},
         {"v=42", "v=12", "v=99"},
         {{"2..3 d2h", "2..3 upp"}, {"2..3 upp"}, {}}},
        {"letter case counts", {conditional("abc", {item("upp")})}, {"v=ABC"}, {{}}},
    };
    for (const Case& c : cases) {
        // The cases hang under $1, so a conditional tests the word after v= and not the line: ^4
        // holds for v=42 although the line starts with v.
        const auto tree = treeOf({withChildren(item("$1"), c.group1)}, prototypes);
        const Recorded recorded = record("v=(\\w+)", c.lines, tree);
        EXPECT_TRUE(recorded.errors.isEmpty()) << c.name;
        EXPECT_EQ(recorded.spans, c.spans) << c.name;
    }
}

// A conditional that cannot test ends the recording at the first hit that reaches it: what that
// hit and the hits before it recorded stays, the hits after it record nothing, and its message is
// the last error line.
TEST(ConditionalActionTreeNode, APatternThatDoesNotCompileEndsTheRecordingAtTheFirstHitThatReachesIt)
{
    const auto prototypes = allPrototypes();
    // The second group is optional: v=a matches without it, and nodes under $2 are then not
    // reached. In v=b w=c the second group is the single character at 6..6.
    const QString pattern = "v=(\\w+)(?: w=(\\w+))?";
    const QString notCompiling = "The conditional pattern (4 does not compile: ";
    // The gate case traced: on v=a the pattern ^b fails, so the inner conditional is not reached.
    // On v=b the gate opens, upp is recorded and the inner conditional ends the recording before
    // d2h. v=bb would open the gate too but comes too late. The inner conditional has no children,
    // yet its pattern is still tested.
    struct Case
    {
        const char* name;
        QList<std::shared_ptr<ViewNode>> groups;
        QStringList lines;
        QList<QStringList> spans;
        QString error;
    } cases[] = {
        {"the first hit keeps what came before the conditional",
         {withChildren(item("$1"), {item("upp"), conditional("(4", {item("d2h")}), item("low")})},
         {"v=42", "v=43", "v=44"},
         {{"2..3 upp"}, {}, {}},
         notCompiling},
        {"hits that do not reach it record as usual",
         {withChildren(item("$1"), {item("upp")}),
          withChildren(item("$2"), {item("d2h"), conditional("(4", {item("low")}), item("upp")})},
         {"v=a", "v=b w=c", "v=d w=e"},
         {{"2..2 upp"}, {"2..2 upp", "6..6 d2h"}, {}},
         notCompiling},
        {"an ignore node does not silence it",
         {item("ignore(errors)"), withChildren(item("$1"), {conditional("(4", {}), item("upp")})},
         {"v=a", "v=b"},
         {{}, {}},
         notCompiling},
        {"under the whole line too",
         {withChildren(item("$1"), {item("low")}),
          withChildren(item("$0"), {item("upp"), conditional("(4", {})})},
         {"v=a", "v=b"},
         {{"2..2 low", "0..2 upp"}, {}},
         notCompiling},
        {"inside a gate, where the gate first opens",
         {withChildren(item("$1"), {conditional("^b", {item("upp"), conditional("(4", {}), item("d2h")})})},
         {"v=a", "v=b", "v=bb"},
         {{}, {"2..2 upp"}, {}},
         notCompiling},
        {"a conditional without a pattern",
         {withChildren(item("$1"), {item("upp"), withChildren(item("if"), {item("low")})})},
         {"v=a", "v=b"},
         {{"2..2 upp"}, {}},
         "The if action if has no arguments for its pattern"},
    };
    for (const Case& c : cases) {
        const Recorded recorded = record(pattern, c.lines, treeOf(c.groups, prototypes));
        EXPECT_EQ(recorded.spans, c.spans) << c.name;
        // An assert, since the next check indexes the list.
        ASSERT_EQ(recorded.errors.size(), 1) << c.name;
        EXPECT_TRUE(recorded.errors[0].startsWith(c.error))
            << c.name << ": " << recorded.errors[0].toStdString();
    }
    // The pattern (4 is two characters long and its closing parenthesis is missed at the end,
    // hence offset 2.
    const Recorded recorded = record(pattern, {"v=1"}, treeOf(cases[0].groups, prototypes));
    EXPECT_TRUE(recorded.errors[0].contains("at offset 2")) << recorded.errors[0].toStdString();
}

TEST(ConditionalActionTreeNode, ManyHitsAreGatedRightOnEveryThread)
{
    const auto prototypes = allPrototypes();
    // Kept in a variable because the node shares this record: further down the pattern is edited
    // in place, without a call to setDescriptor.
    auto condition = args("[02468]$", "", "");
    const auto tree =
        treeOf({withChildren(item("$1"), {withChildren(item("if", condition), {item("d2h")}), item("upp")})},
               prototypes);
    QStringList lines;
    for (int i = 0; i < 50000; ++i)
        lines.append(QStringLiteral("n=%1").arg(i));
    Recorded recorded = record("n=(\\d+)", lines, tree);
    ASSERT_EQ(recorded.spans.size(), lines.size());
    int wrong = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // The digits start at 2 and the end is inclusive, so the end is one plus the number of
        // digits: 123 gives 2..4, a single digit 2..2.
        const QString span = QStringLiteral("2..%1 ").arg(1 + QString::number(i).size());
        const QStringList expected =
            i % 2 == 0 ? QStringList{span + "d2h", span + "upp"} : QStringList{span + "upp"};
        // Mismatches are counted, so a broken gate gives one failure and not one for each of
        // thousands of lines.
        wrong += recorded.spans[i] != expected;
    }
    EXPECT_EQ(wrong, 0);
    // A changed pattern is compiled again for the next pass.
    condition->amount = "^1";
    // The new pattern turns both answers round: the old one refuses 1 and accepts 2, so a
    // condition still compiled from it cannot pass here.
    recorded = record("n=(\\d+)", {"n=1", "n=2"}, tree);
    EXPECT_EQ(recorded.spans, (QList<QStringList>{{"2..2 d2h", "2..2 upp"}, {"2..2 upp"}}));
}

TEST(ConditionalActionTreeNode, DirectTestsAndCommands)
{
    // The constructor argument is only the name, and the b in it is not tested. The pattern
    // arrives with setDescriptor, and until a text has been tested the state is false.
    ConditionalActionTreeNode node("if(b)");
    EXPECT_FALSE(node.getCondState());
    node.setDescriptor(args("b", "", ""));
    EXPECT_EQ(node.doStringAction("abc"), "abc");
    EXPECT_TRUE(node.getCondState());
    node.doStringAction("xyz");
    EXPECT_FALSE(node.getCondState());
    // Handing over a pattern that cannot compile does not throw; the failure comes when a text is
    // tested.
    node.setDescriptor(args("((", "", ""));
    EXPECT_THROW(node.doStringAction("abc"), RegexException);
    ConditionalActionTreeNode bare;
    EXPECT_THROW(bare.doStringAction("abc"), NilObjectException);

    const ConditionalActionTreeNode prototype;
    // The capitals in IF do not matter. The pattern x does not occur in 42, so the output also
    // shows that a failed condition leaves the text as it was.
    Outcome outcome = run(prototype, command("IF", args("x", "", "")), "42");
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.output, "42") << "the text passes through";
    outcome = run(prototype, command("rst", args("x", "", "")), "42");
    EXPECT_FALSE(outcome.answered);
    EXPECT_EQ(outcome.output, "<untouched>");
}

// A conditional's test of a group answers as a matcher of its pattern does, on any text: surrogate
// pairs and lone surrogates, no text at all, a text that outgrows PCRE2's own JIT stack, a pattern
// that reaches the match limit. Asked twice, since the first answer may change how the next is had.
TEST(ConditionalActionTreeNode, TheTestOfAGroupAnswersAsAMatcherOfItsPattern)
{
    // Four UTF-16 units but three characters, so ^x.y$ matches and ^x..y$ does not when the match
    // goes by characters.
    const QString pairs = QStringLiteral("x\U0001F600y");
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("abc");
    // Gives ab 3000 times over, 6000 characters in all.
    const QString alternating = QString(6000, u'a').replace(QStringLiteral("aa"), QStringLiteral("ab"));
    // No expected answers are listed, since the matcher supplies them. For the empty matches:
    // (*NOTEMPTY_ATSTART)x* can still match nothing at offset 1 of ab, while with ^ only offset 0
    // is left and the match fails.
    struct Case
    {
        const char* name;
        QString pattern;
        QString text;
    } cases[] = {
        {"a pair matched as one character", "^x.y$", pairs},
        {"a pair's character by its code", "\\x{1F600}", pairs},
        {"no half of a pair alone", "^x..y$", pairs},
        {"a lone surrogate is passed over", "abc$", lone},
        {"a lone surrogate matches no character", "^.abc", lone},
        {"an empty group", "^$", QString()},
        {"an empty group, a pattern that needs a character", ".", QString()},
        {"a repeated group over a long text", "^(a|b)*$", alternating},
        {"a repeated group over a long text that fails at its end", "^(a|b)*c", alternating},
        {"a pattern that reaches the match limit", "^(\\w+\\s?)*$",
         QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")},
        {"letter case", "ABC", QStringLiteral("abc")},
        // Settings at the pattern's start that the match reads.
        {"no empty match", "(*NOTEMPTY)a*?b*?", QStringLiteral("xyz")},
        {"no empty match at the start", "(*NOTEMPTY_ATSTART)^x*", QStringLiteral("ab")},
        {"an empty match after the start", "(*NOTEMPTY_ATSTART)x*", QStringLiteral("ab")},
        {"no JIT code", "(*NO_JIT)b", QStringLiteral("abc")},
    };
    // Turns an exception into text, so an error is compared like any other answer, message
    // included.
    const auto answerOf = [](const auto& test) -> QString {
        try {
            return test() ? QStringLiteral("match") : QStringLiteral("no match");
        } catch (const RegexException& e) {
            return QStringLiteral("error: ") + e.message();
        }
    };
    for (const Case& c : cases) {
        Pcre2Matcher oracle(Pcre2Regex::compile(c.pattern, PCRE2_USE_OFFSET_LIMIT, true));
        const QString expected = answerOf([&] { return oracle.match(c.text); });
        ConditionalActionTreeNode node("if");
        node.setDescriptor(args(c.pattern, "", ""));
        node.prepareCondition();
        for (int time = 0; time < 2; ++time) {
            EXPECT_EQ(answerOf([&] { return node.conditionHolds(c.text); }), expected)
                << c.name << " " << time;
            // After an error the state has to be false, just as after a text that does not match.
            EXPECT_EQ(node.getCondState(), expected == "match") << c.name;
        }
    }
}

// Every start of (?=[a-z]+Z) reads to the end of the letters and fails, well inside PCRE2's match
// limit, so testing it on a group of a million letters takes many minutes: Cancel has to reach
// inside the test.
TEST(ConditionalActionTreeNode, CancelEndsTheTestOfALongGroup)
{
    const auto prototypes = allPrototypes();
    auto tree = treeOf({withChildren(item("$1"), {conditional("(?=[a-z]+Z)", {item("d2h")})})}, prototypes);
    auto reached = std::make_shared<Reached>();
    auto group = tree->getSubNode(0);
    // Put in front so that the walk meets it just before the conditional. Behind the conditional
    // it would be reached only once the long test was over.
    group->getSubNodes().prepend(reached);
    RegexDescriptor search;
    search.setActionDetails(tree);
    // From a million starts, with half a million letters left on average, the lookahead reads
    // about 500 billion letters.
    search.getResults().append(hitOf("v=(\\w+)", QStringLiteral("v=") + QString(1000000, u'a')));
    std::atomic<qint64> kill{0};
    searchStats stats;
    QStringList errors;
    // The walker writes errors and reads kill by reference, so both have to outlive it, and errors
    // is looked at only after the join.
    std::thread walker([&] { errors = search.applyActionsToResults(stats, &kill); });
    while (!reached->reached)
        std::this_thread::yield();
    // Cancel once the test of the group has begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill = 1;
    walker.join();
    // Stopping the walk is not reported as an error, and the unfinished test counts as not
    // holding.
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_TRUE(search.getResult(0)->lineDesc->metaData.isEmpty()) << "the gate stays shut";
}
