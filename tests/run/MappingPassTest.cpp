/*
 * Checks how a mapping pass turns the spans recorded on a hit's line into the final text. Spans
 * are taken by start, their commands are offered to the handlers, and each output is spliced into
 * the line, which moves the other spans. Many tests use invented keywords whose outputs have known
 * lengths, so texts and ranges can be worked out by hand. The larger tests compare whole runs: one
 * thread against several, and recording followed by mapping against both in one walk.
 */
#include "RunTestSupport.h"

#include "logfile/LineIndex.h"
#include "logfile/searchStats.h"
#include "model/ColorizeActionTreeNode.h"
#include "model/HitRecording.h"
#include "platform/OneProcessor.h"
#include "platform/ParallelFor.h"
#include "run/MappingPass.h"
#include "vars/VariableTable.h"

#include <stdexcept>

namespace {

// Handlers whose outputs the span tables below name; "noop" and the colour keywords have none.
ActionTreeNode::List testHandlers(QStringList* kept = nullptr)
{
    // Positions in this list matter: the test of failures takes "wrap" by its index 6, so a
    // handler put in front of it shifts that lookup. Each call builds new handlers, so a call
    // count read in one test is not raised by another.
    return {
        handler("out5", [](const QString&, const QString&) { return QStringLiteral("12345"); }),
        handler("out1", [](const QString&, const QString&) { return QStringLiteral("x"); }),
        handler("out0", [](const QString&, const QString&) { return QString(); }),
        handler("outX", [](const QString&, const QString&) { return QStringLiteral("X"); }),
        handler("plus1", [](const QString& value, const QString&) { return value + "+"; }),
        handler("plus3", [](const QString& value, const QString&) { return value + "+++"; }),
        handler("wrap", [](const QString& value, const QString&) { return "[" + value + "]"; }),
        handler("hex", [](const QString&, const QString&) { return QStringLiteral("FF"); }),
        handler("orig", [](const QString&, const QString& original) { return original; }),
        handler("fail",
                [](const QString&, const QString&) -> QString { throw RuntimeException("bad value"); }),
        handler("mute", [](const QString&, const QString&) -> QString { throw RuntimeException(); }),
        handler("keep",
                [kept](const QString& value, const QString&) {
                    // The value is kept just as it was handed over, so a test can see after the
                    // pass whether a later edit of the line reached into it.
                    if (kept)
                        kept->append(value);
                    // Doubling makes the line grow at each span, so the text after it has to move
                    // while the kept value must not.
                    return value + value;
                }),
    };
}

// Returns the error lines; the new text and the moved spans are left in the line itself. The
// default argument is evaluated at each call, so calls that name no handlers do not share any.
QStringList mapOne(LineDescriptor& line, const ActionTreeNode::List& handlers = testHandlers())
{
    MappingPass pass(handlers, nullptr);
    QStringList errors;
    pass.mapLine(line, errors);
    return errors;
}

using Ranges = QList<QPair<qint64, qint64>>;

// One line to map and what must become of it. Both ends of a range are inclusive: 4..6 of
// "abcdefghij" is "efg", and 4..3 is an empty span in front of "e".
struct SpanCase
{
    const char* name;
    QString text;
    QList<SpanSpec> spans;
    QString expectedText;
    Ranges expectedRanges; // in start order
};

// An output that changes the length by d moves spans of a later start by d at both ends. A span
// that ran earlier and reaches the edit has only its end moved. A span of the same start that is
// still to run takes the range of the output, whatever its end was. In the growth case "efg"
// becomes "12345", so d is 2: the earlier 4..5 becomes 4..7, while the later 4..9 and 4..4 both
// become 4..8.
TEST(MappingPass, SplicesOutputsAndMovesTheOtherSpans)
{
    // Moved positions are not clamped. When 0..9 is emptied, d is -10, so 10..19 becomes 0..9 and
    // 4..12 becomes -6..2. That last span has a keyword no handler takes, so nothing is spliced at
    // its negative start.
    const SpanCase cases[] = {
        {"span text replaced in place", "abcdefghij", {{4, 6, "wrap"}}, "abcd[efg]hij", {{4, 8}}},
        {"span at the start", "abcdefghij", {{0, 1, "wrap"}}, "[ab]cdefghij", {{0, 3}}},
        {"span at the end", "abcdefghij", {{8, 9, "wrap"}}, "abcdefgh[ij]", {{8, 11}}},
        {"empty span inserts", "abcdefghij", {{4, 3, "wrap"}}, "abcd[]efghij", {{4, 5}}},
        {"an earlier edit moves the later span",
         "abcdefghij",
         {{0, 1, "outX"}, {4, 6, "wrap"}},
         "Xcd[efg]hij",
         {{0, 0}, {3, 7}}},
        {"same length, other characters",
         "abcdefghij",
         {{2, 3, "hex"}, {6, 7, "noop"}},
         "abFFefghij",
         {{2, 3}, {6, 7}}},
        {"growth: spans of the same start before and after",
         "abcdefghij",
         {{4, 6, "noop"}, {4, 5, "noop"}, {4, 6, "out5"}, {4, 6, "noop"}, {4, 9, "noop"}, {4, 4, "noop"}},
         "abcd12345hij",
         {{4, 8}, {4, 7}, {4, 8}, {4, 8}, {4, 8}, {4, 8}}},
        {"shrink: spans of the same start before and after",
         "abcdefghij",
         {{4, 5, "noop"}, {4, 6, "out1"}, {4, 6, "noop"}, {4, 9, "noop"}},
         "abcdxhij",
         {{4, 3}, {4, 4}, {4, 4}, {4, 4}}},
        {"an enclosing span keeps covering the edited text",
         "abcdefghij",
         {{0, 9, "noop"}, {4, 6, "out5"}},
         "abcd12345hij",
         {{0, 11}, {4, 8}}},
        {"an empty span inside an earlier span grows it",
         "abcdefghij",
         {{0, 3, "noop"}, {2, 1, "outX"}},
         "abXcdefghij",
         {{0, 4}, {2, 2}}},
        // The text goes in after the earlier span's last character, outside it.
        {"an empty span right after an earlier span leaves it",
         "abcdefghij",
         {{0, 1, "noop"}, {2, 1, "outX"}},
         "abXcdefghij",
         {{0, 1}, {2, 2}}},
        {"an enclosing span shrinks with the edit",
         "abcdefghij",
         {{0, 9, "noop"}, {4, 6, "out1"}},
         "abcdxhij",
         {{0, 7}, {4, 4}}},
        {"later spans with other starts move",
         "abcdefghij",
         {{2, 4, "out5"}, {6, 8, "noop"}, {5, 5, "noop"}, {3, 6, "noop"}},
         "ab12345fghij",
         {{2, 6}, {5, 8}, {7, 7}, {8, 10}}},
        {"an emptied span and spans moved below zero",
         "abcdefghijklmnopqrst",
         {{0, 9, "out0"}, {10, 19, "noop"}, {4, 12, "noop"}},
         "klmnopqrst",
         {{0, -1}, {-6, 2}, {0, 9}}},
        {"two earlier edits add up",
         "abcdefghij",
         {{0, 0, "plus1"}, {2, 2, "plus1"}, {5, 6, "noop"}},
         "a+bc+defghij",
         {{0, 1}, {3, 4}, {7, 8}}},
        {"a colour span keeps the text",
         "abcdefghij",
         {{2, 4, "F-Color"}, {2, 4, "B-Color"}},
         "abcdefghij",
         {{2, 4}, {2, 4}}},
        {"output kinds that no handler takes keep the text",
         "abcdefghij",
         {{0, 2, "table"}, {3, 4, "sysc"}, {5, 6, "linew"}, {7, 9, "report"}},
         "abcdefghij",
         {{0, 2}, {3, 4}, {5, 6}, {7, 9}}},
        {"the original text is the unchanged line at the moved positions",
         "x=255 y=7",
         {{2, 4, "hex"}, {8, 8, "orig"}},
         "x=FF y==",
         {{2, 3}, {7, 7}}},
        {"the first span's original text is its own text",
         "abcdefghij",
         {{3, 5, "orig"}},
         "abcdefghij",
         {{3, 5}}},
        {"keywords are matched without letter case",
         "abcdefghij",
         {{0, 1, "WRAP"}},
         "[ab]cdefghij",
         {{0, 3}}},
    };
    for (const SpanCase& c : cases) {
        auto line = lineWith(c.text, c.spans);
        // Keywords without a handler, such as "noop", "table" and the colours, must leave the
        // error list empty too: finding no taker is not a failure.
        EXPECT_TRUE(mapOne(*line).isEmpty()) << c.name;
        EXPECT_EQ(line->lineText, c.expectedText) << c.name;
        // The ranges are compared after the pass has put the spans in start order, which need not
        // be the recorded order. In the case with other starts, 3..6 is recorded last but stands
        // second, as 5..8.
        EXPECT_EQ(rangesOf(*line), c.expectedRanges) << c.name;
    }
}

TEST(MappingPass, TheOriginalTextIsReadWhereTheActionRecordedIt)
{
    // Replacing "255" with "FF" moves the second span from 8..8 to 7..7 before it runs. Its
    // original text is still read at the recorded position 8 and is "7". The table above has the
    // same line with spans built by hand, which carry no recorded positions: there the original is
    // read at 7 and is "=".
    auto hit = hitOf(std::make_shared<LineDescriptor>(0, 0, "x=255 y=7"));
    HitRecording::record(*hit, 2, 4, "hex", QVariant());
    HitRecording::record(*hit, 8, 8, "orig", QVariant());
    mapOne(*hit->lineDesc);
    EXPECT_EQ(hit->lineDesc->lineText, "x=FF y=7");
}

TEST(MappingPass, AGroupRecordedOnTheFirstCharacterHasThatCharacterAsItsOriginalText)
{
    // Its recorded positions are 0..0, as the positions of a span made without them.
    struct Case
    {
        const char* name;
        QString text;
        const char* first;
        QString expected;
    } cases[] = {
        {"after a longer output", "5 x", "plus3", "5 x"},
        {"after an emptied span", "5 x", "out0", "5 x"},
        {"after an output of the same length", "5 x", "outX", "5 x"},
    };
    // With "plus3" the line becomes "5+++ x" and the second span widens to 0..3; putting its
    // original "5" there restores "5 x". With "out0" the second span is empty at 0..-1, and the
    // "5" is inserted again. Reading the original at the moved range would give other text in both
    // cases.
    for (const Case& c : cases) {
        auto hit = hitOf(std::make_shared<LineDescriptor>(0, 0, c.text));
        HitRecording::record(*hit, 0, 0, c.first, QVariant());
        HitRecording::record(*hit, 0, 0, "orig", QVariant());
        // This span starts after both edits, so it comes out right only if their length changes
        // cancel: with "plus3" it moves from 2 to 5 and back to 2, where it puts "x" over "x".
        HitRecording::record(*hit, 2, 2, "orig", QVariant());
        EXPECT_TRUE(mapOne(*hit->lineDesc).isEmpty()) << c.name;
        EXPECT_EQ(hit->lineDesc->lineText, c.expected) << c.name;
    }
}

TEST(MappingPass, TheLastCommandOfASpanDecides)
{
    auto line = lineWith("abcdefghij", {{2, 4, "wrap"}});
    // No handler takes "table", so the result of this last command is the span's own text, and the
    // "[cde]" made by the command before it is dropped.
    line->metaData[0].cmds.append(CmdDescriptor("table", QVariant()));
    mapOne(*line);
    EXPECT_EQ(line->lineText, "abcdefghij");

    // Every command of a span is given the span's text, not the output before it.
    line = lineWith("abcdefghij", {{2, 4, "table"}});
    line->metaData[0].cmds.append(CmdDescriptor("wrap", QVariant()));
    mapOne(*line);
    EXPECT_EQ(line->lineText, "ab[cde]fghij");
}

TEST(MappingPass, AFailureIsOneErrorLineAndThePassGoesOn)
{
    const auto handlers = testHandlers();
    auto* wrap = static_cast<TestHandler*>(handlers[6].get());
    auto line = lineWith("abcdefghij", {{2, 3, "fail"}, {6, 7, "wrap"}});
    // The failing span now has three commands. If it went on after "fail" threw, "wrap" would be
    // called three times in all; the single call expected below comes from span 6..7.
    line->metaData[0].cmds.append(CmdDescriptor("wrap", QVariant()));
    line->metaData[0].cmds.append(CmdDescriptor("wrap", QVariant()));

    const QStringList errors = mapOne(*line, handlers);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "Mapping Error <bad value> CMD: fail Match: cd String<2:3> :: abcdefghij");
    // The failed span's other commands were not offered; the next span ran.
    EXPECT_EQ(wrap->calls, 1);
    EXPECT_EQ(line->lineText, "abcdef[gh]ij");
}

TEST(MappingPass, ErrorLinesQuoteTheLineAndTheSpanAsTheyAreAtTheFailure)
{
    // The first output adds three characters, so 10..11 is reported as 13..14 and 11..11 as
    // 14..14. The quoted line already holds the "+++", and the quoted match is read from that
    // edited line, not from the line as it was found.
    auto line = lineWith("abcdefghijkl", {{0, 1, "plus3"}, {10, 11, "fail"}, {11, 11, "mute"}});
    const QStringList errors = mapOne(*line);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], "Mapping Error <bad value> CMD: fail Match: kl String<13:14> :: ab+++cdefghijkl");
    // An empty message stands between the brackets as nothing.
    EXPECT_EQ(errors[1], "Mapping Error <> CMD: mute Match: l String<14:14> :: ab+++cdefghijkl");
}

TEST(MappingPass, AMissingHandlerIsAnErrorLine)
{
    ActionTreeNode::List handlers = testHandlers();
    // The empty entry stands in front of "wrap", so it is reached first. The command then fails as
    // a whole: the "wrap" behind it does not get to change the line, and the pass still returns
    // normally.
    handlers.prepend(nullptr);
    auto line = lineWith("abcdefghij", {{0, 1, "wrap"}});
    const QStringList errors = mapOne(*line, handlers);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Mapping Error <")) << errors[0].toStdString();
    EXPECT_EQ(line->lineText, "abcdefghij");
}

// Only failures thrown as RuntimeException are shown to become error lines. A plain
// std::runtime_error passes through mapLine to the caller, so a handler has to choose its
// exception type with that in mind.
TEST(MappingPass, AFailureOfAnotherKindLeavesThePass)
{
    ActionTreeNode::List handlers = {
        handler("boom", [](const QString&, const QString&) -> QString { throw std::runtime_error("boom"); })};
    auto line = lineWith("abcdefghij", {{0, 1, "boom"}});
    EXPECT_THROW(mapOne(*line, handlers), std::runtime_error);
}

TEST(MappingPass, AHandlerThatKeepsItsTextKeepsItUnchanged)
{
    QStringList kept;
    // Each output adds the length of its span: 4..6 moves to 7..9 after "abcabc", and 8..9 moves
    // to 14..15 after "efgefg". The kept values must still be the three short texts when the line
    // has been edited around them.
    auto line = lineWith("abcdefghij", {{0, 2, "keep"}, {4, 6, "keep"}, {8, 9, "keep"}});
    mapOne(*line, testHandlers(&kept));
    EXPECT_EQ(kept, QStringList({"abc", "efg", "ij"}));
    EXPECT_EQ(line->lineText, "abcabcdefgefghijij");
}

TEST(MappingPass, AHandlerThatKeepsTheWholeLineKeepsItWhileLaterSpansChangeTheLine)
{
    QStringList kept;
    // The second span covers the whole line as the first left it.
    auto line = lineWith("abcdefghij", {{0, 9, "plus1"}, {0, 9, "keep"}, {5, 5, "wrap"}});
    // After "plus1" the line has 11 characters and the second span is 0..10. Doubling it adds 11
    // more, so the third span has moved from 5 to 6 and then to 17, where the second copy has its
    // "g". Wrapping that adds two, which takes the end of both earlier spans from 21 to 23.
    mapOne(*line, testHandlers(&kept));
    EXPECT_EQ(kept, QStringList({"abcdefghij+"}));
    EXPECT_EQ(line->lineText, "abcdefghij+abcdef[g]hij+");
    EXPECT_EQ(rangesOf(*line), (Ranges{{0, 23}, {0, 23}, {17, 19}}));
}

TEST(MappingPass, AHandlerThatKeepsTheMatchedTextKeepsItWhileLaterSpansReadTheirs)
{
    QStringList kept;
    ActionTreeNode::List handlers = testHandlers();
    // The outputs are as long as their inputs, so no span moves. What is tested is that each kept
    // original stays in lower case while the line around it is turned to upper case.
    handlers.append(handler("keeporig", [&kept](const QString& value, const QString& original) {
        kept.append(original);
        return value.toUpper();
    }));
    auto line = lineWith("abcdefghij", {{0, 2, "keeporig"}, {4, 6, "keeporig"}, {8, 9, "keeporig"}});
    mapOne(*line, handlers);
    EXPECT_EQ(kept, QStringList({"abc", "efg", "ij"}));
    EXPECT_EQ(line->lineText, "ABCdEFGhIJ");
}

TEST(MappingPass, AWholeLineOutputThatSharesAKeptTextLeavesThatTextAsItWas)
{
    // The handler hands out a text it keeps: the line then shares that buffer, and a later span
    // that shortens the line must change a copy.
    const QString lent = QString::fromLatin1("0123456789AB");
    ActionTreeNode::List handlers = testHandlers();
    handlers.append(handler("lend", [lent](const QString&, const QString&) { return lent; }));
    // The lent text has 12 characters where the line had 10, so 3..5 becomes 5..7. There the line
    // holds "567", which "out1" cuts down to "x".
    auto line = lineWith("abcdefghij", {{0, 9, "lend"}, {3, 5, "out1"}});
    mapOne(*line, handlers);
    // The later span moves with the longer line.
    EXPECT_EQ(line->lineText, "01234x89AB");
    EXPECT_EQ(lent, "0123456789AB");
}

TEST(MappingPass, ResultsAreMappedInOrderAndTheirSubHitsAreNot)
{
    // An empty result list is a valid input and yields no errors.
    SearchResults results;
    EXPECT_TRUE(MappingPass(testHandlers(), nullptr)
                    .processMappings(results, *std::make_unique<searchStats>())
                    .isEmpty());

    auto first = hitOf(lineWith("one", {{0, 2, "fail"}}));
    auto sub = hitOf(lineWith("sub", {{0, 2, "wrap"}}));
    first->subDescs.append(sub);
    // A hit without a line is passed over silently: it adds no error line, and the hit after it is
    // still mapped.
    auto lineless = std::make_shared<SearchDescriptor>();
    // The wrap adds two characters, and the later span moves by both of them, from 1 to 3. The
    // failure therefore quotes the "o" of "[two]", although position 1 held "w" when the line was
    // found.
    auto second = hitOf(lineWith("two", {{0, 2, "wrap"}, {1, 1, "fail"}}));
    results = {first, lineless, second};
    searchStats stats;
    const QStringList errors = MappingPass(testHandlers(), nullptr).processMappings(results, stats);
    EXPECT_EQ(errors, QStringList({"Mapping Error <bad value> CMD: fail Match: one String<0:2> :: one",
                                   "Mapping Error <bad value> CMD: fail Match: o String<3:3> :: [two]"}));
    EXPECT_EQ(sub->lineDesc->lineText, "sub");
    EXPECT_EQ(second->lineDesc->lineText, "[two]");
}

TEST(MappingPass, AMissingResultLeavesThePassWithTheEarlierOnesMapped)
{
    auto first = hitOf(lineWith("one", {{0, 2, "wrap"}}));
    SearchResults results = {first, nullptr, hitOf(lineWith("two", {{0, 2, "wrap"}}))};
    searchStats stats;
    // A null hit is not treated like a hit without a line: it ends the pass with an exception.
    // Lines mapped before it keep their new text, and nothing after it is touched.
    EXPECT_THROW(MappingPass(testHandlers(), nullptr).processMappings(results, stats), NilObjectException);
    EXPECT_EQ(first->lineDesc->lineText, "[one]");
    EXPECT_EQ(results[2]->lineDesc->lineText, "two");
}

TEST(MappingPass, TheKillFlagStopsBetweenLines)
{
    std::atomic<qint64> kill{0};
    // The flag goes up while the first line is being mapped. The output of that very handler still
    // goes into its line, and the flag takes effect before the next line starts.
    ActionTreeNode::List handlers = {handler("stop", [&kill](const QString& value, const QString&) {
        kill = 1;
        return value.toUpper();
    })};
    SearchResults results = {hitOf(lineWith("one", {{0, 2, "stop"}})),
                             hitOf(lineWith("two", {{0, 2, "stop"}}))};
    searchStats stats;
    MappingPass pass(handlers, nullptr, &kill);
    pass.processMappings(results, stats);
    EXPECT_TRUE(pass.wasStopped());
    EXPECT_EQ(textsOf(results), QStringList({"ONE", "two"}));
}

TEST(MappingPass, RecordedValueActionsChainAcrossTheSpansOfAGroup)
{
    const auto kinds = allPrototypes();
    RegexDescriptor search;
    search.setSearchDetails("v=(\\d+) n=(\\w+)");
    // The two actions on $1 chain: "d2h" makes "FF" of "255", and the prefix is then put in front
    // of "FF", not of "255". $0 stands for the whole line here, as "END" lies outside the match
    // and still comes out in lower case. Were it to run after the others, it would undo the
    // capitals of "FF" and "ABC".
    search.setActionDetails(mapping({group("$1", {item("d2h"), item("prfx(,0x,,-1)", args("", "0x"))}),
                                     group("$2", {item("upp")}), group("$0", {item("low")})},
                                    kinds));
    // The "é" is one character but two bytes in UTF-8, so byte offsets used as positions in the
    // line would put each group's span one place too far right.
    const QString text = "é v=255 n=abc END";
    Pcre2Matcher matcher(search.getRgxCode());
    ASSERT_TRUE(matcher.match(text));
    auto hit = std::make_shared<SearchDescriptor>();
    hit->lineDesc = std::make_shared<LineDescriptor>(0, 0, text);
    hit->rxMatch = std::make_shared<SearchMatch>(text, matcher.groups());
    search.getResults().append(hit);
    searchStats stats;
    ASSERT_TRUE(search.applyActionsToResults(stats).isEmpty());
    const QStringList errors = MappingPass(kinds, nullptr).processMappings(search.getResults(), stats);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // $0 was recorded last but starts first: it runs first, on the line as it was found.
    EXPECT_EQ(hit->lineDesc->lineText, "é v=0xFF n=ABC end");
}

TEST(MappingPass, RealHandlersAnswerInRegistrationOrder)
{
    const auto kinds = allPrototypes();
    struct Case
    {
        QString text;
        QString cmd;
        std::shared_ptr<OperationDescriptor> record;
        QString expected;
        int errors;
    };
    // Declining and failing differ: a handler that declines leaves the text with no error line,
    // while "d2h" on "zz" leaves the text and adds one. The capital "D2H" shows that real keywords
    // are matched without letter case as well.
    const Case cases[] = {
        {"255", "D2H", nullptr, "FF", 0},
        {"ab", "upp", nullptr, "AB", 0},
        // The substring kind declines a text too short for its cut: the span keeps its text.
        {"ab", "sub", args("1", "5", "Left"), "ab", 0},
        {"zz", "d2h", nullptr, "zz", 1},
    };
    for (const Case& c : cases) {
        auto line = std::make_shared<LineDescriptor>(0, 0, c.text);
        // The span covers the whole text, from 0 to size - 1, so the expected string is simply
        // what the handler answers.
        line->metaData.append(
            LineMetaData(0, c.text.size() - 1, c.cmd, c.record ? QVariant::fromValue(c.record) : QVariant()));
        const QStringList errors = mapOne(*line, kinds);
        EXPECT_EQ(line->lineText, c.expected) << c.cmd.toStdString();
        EXPECT_EQ(errors.size(), c.errors) << c.cmd.toStdString();
    }
}

struct OrderCase
{
    const char* name;
    QList<SpanSpec> spans;
    QStringList expected; // keywords in the new order
};

// The sort has to be stable, because spans of one start run on each other's output. For starts 4,
// 9, 4 recorded as a, b, c the order is a, c, b: c passes b but stays behind a.
TEST(MappingPass, SpansAreOrderedByStartKeepingTheirRecordingOrder)
{
    const OrderCase cases[] = {
        {"no spans", {}, {}},
        {"descending", {{10, 10, "a"}, {5, 5, "b"}, {3, 3, "c"}}, {"c", "b", "a"}},
        {"ascending", {{3, 3, "a"}, {5, 5, "b"}, {10, 10, "c"}}, {"a", "b", "c"}},
        {"one out of place", {{2, 2, "a"}, {8, 8, "b"}, {5, 5, "c"}}, {"a", "c", "b"}},
        {"one start", {{4, 4, "a"}, {4, 5, "b"}, {4, 6, "c"}}, {"a", "b", "c"}},
        {"a later span of an earlier start", {{4, 4, "a"}, {9, 9, "b"}, {4, 6, "c"}}, {"a", "c", "b"}},
        {"colour spans like any other",
         {{4, 4, "a"}, {4, 4, "F-Color"}, {2, 2, "B-Color"}},
         {"B-Color", "a", "F-Color"}},
    };
    for (const OrderCase& c : cases) {
        auto line = lineWith("0123456789ab", c.spans);
        MappingPass::orderSpans(*line);
        QStringList order;
        for (const LineMetaData& span : line->metaData)
            order.append(span.cmds[0].cmd);
        EXPECT_EQ(order, c.expected) << c.name;
    }
}

TEST(MappingPass, SpanQueries)
{
    // Builds a span whose range plays no part; the queries below depend only on its keywords.
    const auto spanOf = [](const QStringList& cmds) {
        LineMetaData span(0, 0);
        for (const QString& cmd : cmds)
            span.cmds.append(CmdDescriptor(cmd, QVariant()));
        return span;
    };
    // One matching keyword anywhere in the span is enough, and letter case does not count. The
    // whole keyword must match, so "Color", "F-Colour" and "ignored" are not taken, and a span
    // without commands answers no.
    EXPECT_TRUE(MappingPass::metaHasColorCmds(spanOf({"d2h", "B-Color"})));
    EXPECT_TRUE(MappingPass::metaHasColorCmds(spanOf({"f-color"})));
    EXPECT_FALSE(MappingPass::metaHasColorCmds(spanOf({})));
    EXPECT_FALSE(MappingPass::metaHasColorCmds(spanOf({"Color", "F-Colour"})));
    EXPECT_TRUE(MappingPass::metaHasIgnoreErrors(spanOf({"IGNORE"})));
    EXPECT_FALSE(MappingPass::metaHasIgnoreErrors(spanOf({"d2h", "ignored"})));
}

} // namespace

namespace {

TEST(MappingPass, LinesMappedOnSeveralThreadsComeOutAsOnOne)
{
    const auto make = [] {
        SearchResults results;
        // Of 20000 lines, those with i % 1000 == 7 get the failing command, which makes 20 errors
        // spread over the whole list. Joining the threads' errors in any order but that of the
        // hits would show up against the sequential run.
        for (int i = 0; i < 20000; ++i)
            results.append(hitOf(lineWith(QStringLiteral("line %1").arg(i),
                                          {{0, 3, "wrap"}, {5, 5, i % 1000 == 7 ? "fail" : "noop"}})));
        return results;
    };
    SearchResults one = make();
    SearchResults many = make();
    searchStats stats;
    const QStringList sequential = MappingPass(testHandlers(), nullptr).processMappings(one, stats);
    const QStringList parallel = MappingPass(testHandlers(), nullptr).processMappings(many, stats, 4);
    ASSERT_EQ(sequential.size(), 20);
    EXPECT_EQ(parallel, sequential);
    EXPECT_EQ(textsOf(many), textsOf(one));
    EXPECT_EQ(many[19999]->lineDesc->lineText, "[line] 19999");

    std::atomic<qint64> kill{1};
    SearchResults stopped = make();
    MappingPass pass(testHandlers(), nullptr, &kill);
    EXPECT_TRUE(pass.processMappings(stopped, stats, 4).isEmpty());
    EXPECT_TRUE(pass.wasStopped());
    EXPECT_EQ(stopped[0]->lineDesc->lineText, "line 0");
}

TEST(MappingPass, MappedHitsOfAFileSearchKeepTheirTextsAfterTheHitsGo)
{
    // Records made from the file share text buffers, and mapped lines are kept in shared buffers
    // of their own: every line still reads right, on its own, once the hits are gone.
    QTemporaryDir dir;
    const QString path = dir.filePath("lines.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Every fifth line ends in "\r\n". The file is opened without text mode, so these bytes
        // are written as they stand, and the "\r" must not show up in a hit's text.
        for (int i = 0; i < 30000; ++i)
            file.write("line " + QByteArray::number(i) + (i % 5 == 0 ? "\r\n" : "\n"));
    }
    DynamicBuffer buffer{QFileInfo(path)};
    SearchResults hits = buffer.doSearch(0, 29999, QStringLiteral("line (\\d+)"), {});
    ASSERT_EQ(hits.size(), 30000);
    // Only the even hits get a span, so mapped lines and untouched lines lie side by side and both
    // kinds of text are checked below.
    for (qsizetype i = 0; i < hits.size(); i += 2)
        hits.record(i)->lineDesc->metaData.append(LineMetaData(0, 3, "wrap", QVariant()));
    searchStats stats;
    EXPECT_TRUE(MappingPass(testHandlers(), nullptr).processMappings(hits, stats, 4).isEmpty());
    QStringList texts;
    for (const auto& hit : hits)
        texts.append(hit->lineDesc->lineText);
    // From here on the copied strings alone must keep their characters alive. A text that merely
    // pointed into storage owned by the hits would be left dangling.
    hits.clear();
    for (int i = 0; i < 30000; ++i) {
        const QString expected =
            i % 2 == 0 ? QStringLiteral("[line] %1").arg(i) : QStringLiteral("line %1").arg(i);
        ASSERT_EQ(texts[i], expected);
        // utf16() promises a terminating zero after the last character. This catches a text cut
        // out of a shared buffer whose next unit belongs to the following line.
        ASSERT_EQ(texts[i].utf16()[texts[i].size()], 0) << i;
    }
}

// A mapping that writes and reads variables can see on one hit what an earlier hit wrote, so its
// result depends on the order of the hits. With only reads or only writes no line depends on
// another, and several threads are allowed. A script is kept on one thread whatever its text does.
TEST(MappingPass, MappingsThatBothWriteAndReadVariablesRunOnOneThread)
{
    const auto kinds = allPrototypes();
    const auto tree = [&kinds](const QList<std::shared_ptr<ViewNode>>& actions) {
        return mapping({group("$1", actions)}, kinds);
    };
    const auto reads = item("prfx(,$x,,-1)", args("", "$x"));
    const auto writes = item("var($x)", args("", "$x"));
    struct Case
    {
        const char* name;
        QList<std::shared_ptr<ViewNode>> actions;
        bool parallel;
    };
    const Case cases[] = {
        {"value actions", {item("d2h"), item("upp")}, true},
        {"reading variables only", {reads}, true},
        {"writing variables only", {writes}, true},
        {"writing and reading", {writes, reads}, false},
        {"a script", {item("script(,,,-1)", args("", "Print(\"x\")"))}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MappingPass::isSafeInParallel(*tree(c.actions), nullptr), c.parallel) << c.name;
}

} // namespace

namespace {

// What a mapped hit came to: its text, then each span's range and commands.
QStringList outcomeOf(const SearchResults& hits)
{
    // Flattens each hit to one string so that two runs can be compared as lists. Ranges and
    // keywords are included because two runs could agree on the text and still leave different
    // spans behind.
    QStringList lines;
    for (const auto& hit : hits) {
        QString line = hit->lineDesc->lineText;
        for (const LineMetaData& span : hit->lineDesc->metaData) {
            line += QStringLiteral(" |%1:%2").arg(span.startIdx).arg(span.endIdx);
            for (const CmdDescriptor& command : span.cmds)
                line += QLatin1Char(' ') + command.cmd;
        }
        lines.append(line);
    }
    return lines;
}

TEST(MappingPass, RecordingAndMappingInOneWalkGiveWhatTheTwoPassesGive)
{
    // Enough hits for the recording to go on several threads; ids that are not hex fail "h2d",
    // lines without a time leave group 2 out, and non-ASCII text takes the slow case paths.
    QStringList lines;
    // The failing ids are those with i % 997 == 5, from 5 to 23933, which makes the 25 mapping
    // errors of the first case. The second case has no "h2d", so the same ids cause no error
    // there.
    for (int i = 0; i < 24000; ++i) {
        const QString id = i % 997 == 5 ? QStringLiteral("zz%1").arg(i) : QString::number(i * 7919, 16);
        const QString took = i % 13 == 0 ? QString() : QStringLiteral(" took=%1ms").arg(i % 5000);
        lines.append(QStringLiteral("%1 id=%2%3 %4").arg(i).arg(id, took, i % 11 == 0 ? "ünïcode" : "plain"));
    }
    TestLog log(lines);
    auto macros = std::make_shared<MacroTable>();
    const auto kinds = allPrototypes(macros);
    // The macro is stored after the prototypes are made, since its own tree is built from them.
    // The prototypes were given the same table, which is how the "macro" command of the second
    // case finds "took" by name.
    macros->storeMacro(MacroTable::makeMacro(
        "took",
        mapping({item("lsft(2,d,h,8)", args("2", "d", "h")), item("prfx(,0x,,-1)", args("", "0x"))}, kinds)));
    struct Case
    {
        const char* name;
        QList<std::shared_ptr<ViewNode>> groups;
        qsizetype mappingErrors;
    };
    const Case cases[] = {
        {"value actions",
         {group("$1", {item("h2d"), item("ins(3,\\,,Right,-1)", args("3", ",", "Right"))}),
          group("$2", {item("lsft(2,d,h,8)", args("2", "d", "h")), item("prfx(,0x,,-1)", args("", "0x"))}),
          group("$0", {item("upp")})},
         25},
        {"a conditional gating a variable, and a macro",
         {group("$1", {[] {
                    // The variable is written only for ids that begin with 0 to 7, so the last hit
                    // need not be the one that sets it. In either run, $lastId must end with the
                    // value of the last hit that passes the condition, even when another thread
                    // finishes later.
                    auto gate = item("if(^[0-7],,,-1)", args("^[0-7]"));
                    gate->appendChild(item("var(,$lastId,,-1)", args("", "$lastId")));
                    return gate;
                }()}),
          group("$2", {item("macro(took,,,-1)", args("took"))})},
         0},
    };
    for (const Case& c : cases) {
        // Each run gets its own search over the same log, because mapping edits the results in
        // place and a second run on them would start from changed lines.
        const auto searched = [&] {
            auto search = std::make_unique<RegexDescriptor>();
            search->setSearchDetails(QStringLiteral("id=(\\w+)(?: took=(\\d+)ms)?"));
            search->setActionDetails(mapping(c.groups, kinds));
            search->setResults(log.buffer->doSearch(0, lines.size() - 1, search->getSearchDetails(), {}));
            return search;
        };
        searchStats stats;
        auto apart = searched();
        VariableTable apartVariables;
        const QStringList recordingErrors = apart->applyActionsToResults(stats);
        const QStringList mappingErrors =
            MappingPass(kinds, &apartVariables).processMappings(apart->getResults(), stats, 4);
        // What a mapped run keeps of its hits, as recordAndMap leaves them: the lines and their colours.
        apart->getResults().settle(0, apart->getResults().size(), &MappingPass::metaHasColorCmds);

        // On one processor the walk goes in hit order, and still lets each few hits' records go
        // as it passes them: when it ends none is left to map.
        for (const bool oneCpu : {false, true}) {
            const std::string name = std::string(c.name) + (oneCpu ? ", one processor" : "");
            // Lives for one turn of the loop, so the next turn starts without it.
            const OneProcessor pinned(oneCpu);
            auto together = searched();
            VariableTable togetherVariables;
            bool mappingBegan = false;
            // Starts at -1, a value no count can have, so the 0 expected below can only have been
            // set by the callback.
            qsizetype runsWithRecords = -1;
            const MappingPass::Outcome outcome =
                MappingPass(kinds, &togetherVariables).recordAndMap(*together, stats, 4, true, [&] {
                    // Called when mapping on its own would begin. By then the walk has already
                    // recorded and mapped the hits, so no run of hits may still hold records.
                    mappingBegan = true;
                    runsWithRecords = together->getResults().runsWithRecords();
                });
            EXPECT_TRUE(mappingBegan) << name;
            EXPECT_EQ(runsWithRecords, 0) << name;
            EXPECT_EQ(mappingErrors.size(), c.mappingErrors) << name;
            EXPECT_EQ(outcome.recordingErrors, recordingErrors) << name;
            EXPECT_EQ(outcome.mappingErrors, mappingErrors) << name;
            EXPECT_EQ(outcomeOf(together->getResults()), outcomeOf(apart->getResults())) << name;
            // The first case never writes $lastId, so both tables must lack it; the value is
            // compared only where it exists.
            ASSERT_EQ(togetherVariables.hasVar("$lastId"), apartVariables.hasVar("$lastId")) << name;
            if (apartVariables.hasVar("$lastId")) {
                EXPECT_EQ(togetherVariables.checkForVar("$lastId"), apartVariables.checkForVar("$lastId"))
                    << name;
            }
        }
    }
}

// A conditional whose pattern does not compile ends the recording at the first hit that reaches
// it, in hit order, however many threads record and map: the hits before it are mapped in full,
// that hit as far as it recorded before the conditional, the hits after it not at all.
TEST(MappingPass, AConditionThatFailsEndsTheRecordingAtTheSameHitOnAnyNumberOfThreads)
{
    // Enough hits for the recording to go on several threads; group 2 takes part in one hit only.
    constexpr int kHits = 50000;
    constexpr int kFailing = 30000;
    QStringList lines;
    for (int i = 0; i < kHits; ++i)
        lines.append(QStringLiteral("n=a%1").arg(i) + (i == kFailing ? " x" : ""));
    QStringList expected;
    for (int i = 0; i < kHits; ++i)
        expected.append(i < kFailing    ? QStringLiteral("n=A%1").arg(i)
                        : i == kFailing ? QStringLiteral("n=A%1 X").arg(i)
                                        : lines[i]);
    TestLog log(lines);
    const auto kinds = allPrototypes();
    for (const int workers : {1, 4, scanWorkers()}) {
        auto search = std::make_unique<RegexDescriptor>();
        search->setSearchDetails(QStringLiteral("n=(\\w+)( x)?"));
        auto gate = item("if((x,,,-1)", args("(x"));
        gate->appendChild(item("low"));
        search->setActionDetails(
            mapping({group("$1", {item("upp")}), group("$2", {item("upp"), gate})}, kinds));
        search->setResults(log.buffer->doSearch(0, lines.size() - 1, search->getSearchDetails(), {}));
        ASSERT_EQ(search->getResults().size(), kHits);
        searchStats stats;
        const MappingPass::Outcome outcome =
            MappingPass(kinds, nullptr).recordAndMap(*search, stats, workers, workers > 1);
        ASSERT_EQ(outcome.recordingErrors.size(), 1) << workers;
        EXPECT_TRUE(outcome.recordingErrors[0].startsWith("The conditional pattern (x does not compile: "))
            << outcome.recordingErrors[0].toStdString();
        EXPECT_TRUE(outcome.mappingErrors.isEmpty()) << workers;
        const QStringList mapped = textsOf(search->getResults());
        // Differences are counted instead of being asserted line by line, so a broken run reports
        // one number and not up to 50000 messages. The two checks after it show the failing hit
        // and the one just behind it in full.
        qsizetype wrong = 0;
        for (int i = 0; i < kHits; ++i)
            wrong += mapped[i] != expected[i];
        EXPECT_EQ(wrong, 0) << workers;
        EXPECT_EQ(mapped[kFailing], expected[kFailing]) << workers;
        EXPECT_EQ(mapped[kFailing + 1], expected[kFailing + 1]) << workers;
    }
}

} // namespace

namespace {

// A search whose every hit fails one command (a macro that is not in the table, say) once kept one
// error line per hit, each quoting its whole line: gigabytes for a large log, which ended the run
// for want of memory. Past the first thousand a failure adds one short line that quotes nothing;
// the number of error lines still counts every failure.
TEST(MappingPass, PastAThousandFailuresAnErrorLineQuotesNoLine)
{
    // A long tail that closes each line makes quoting easy to detect: an error line that quotes
    // its line ends with these 2000 characters.
    const QString tail(2000, u'x');
    const auto make = [&] {
        SearchResults results;
        for (int i = 0; i < 12000; ++i)
            results.append(hitOf(lineWith(QStringLiteral("line %1 ").arg(i) + tail, {{0, 3, "fail"}})));
        return results;
    };
    for (const int workers : {1, 4}) {
        SearchResults hits = make();
        searchStats stats;
        const QStringList errors = MappingPass(testHandlers(), nullptr).processMappings(hits, stats, workers);
        ASSERT_EQ(errors.size(), 12000) << workers;
        // The first thousand, in hit order, are whole.
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(errors[i], MappingPass::mappingErrorLine("bad value", "fail", "line", 0, 3,
                                                               QStringLiteral("line %1 ").arg(i) + tail))
                << workers << " " << i;
        qint64 quoting = 0;
        for (const QString& error : errors) {
            EXPECT_TRUE(error.startsWith(MappingPass::kErrorPrefix));
            quoting += error.endsWith(tail);
        }
        EXPECT_EQ(errors.last(), MappingPass::kErrorsNotQuoted) << workers;
        // Each worker may quote up to a thousand lines before it turns to the short form, so four
        // workers can quote 4000 of the 12000. The first thousand in hit order must be among them,
        // as checked above.
        EXPECT_LE(quoting, 1000 * workers) << workers;
    }
}

} // namespace

// A line edited in place after the search, keeping its length: the lines of its 4 KiB of the file
// read back as the message of that when the recording makes their records. No action records on
// them and no mapping edits them, in one walk or in two: the message stays whole, upper case and
// colour left out, as every reader of the results shows it; the other lines are mapped as usual.
TEST(MappingPass, NoActionRecordsOnOrEditsALineReadBackAsTheMessageOfAChangedFile)
{
    QStringList lines;
    for (int i = 0; i < 24000; ++i)
        lines.append(QStringLiteral("2026-01-01T10:00:00.000 n=%1 user=%2 took=%3ms")
                         .arg(i)
                         .arg(i % 2 ? "alice" : "bob")
                         .arg(i % 97));
    const auto kinds = allPrototypes();
    auto red = item(ColorizeActionTreeNode::kForegroundText);
    red->itemData = QVariant::fromValue(Color(255, 0, 0));
    struct Case
    {
        const char* name;
        int workers;
        bool linesApart;
    };
    // The first case records and maps in a single walk on four workers, the second does the two
    // one after the other on one. A changed line must come out the same from both.
    const Case cases[] = {{"in one walk", 4, true}, {"recorded, then mapped", 1, false}};
    for (const Case& c : cases) {
        TestLog log(lines);
        RegexDescriptor search;
        search.setSearchDetails(QStringLiteral("user=(\\w+)"));
        search.setActionDetails(mapping({group("$0", {item("upp")}), group("$1", {red})}, kinds));
        search.setResults(log.buffer->doSearch(0, lines.size() - 1, search.getSearchDetails(), {}));
        SearchResults& hits = search.getResults();
        ASSERT_EQ(hits.size(), lines.size());
        // No records may exist yet: the edit below only matters if the lines are read from the
        // file again when recording makes them.
        ASSERT_EQ(hits.runsWithRecords(), 0);
        // Line 12000 edited where it stands.
        const QString path = log.buffer->getFileName().absoluteFilePath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        QByteArray edited = original;
        const qint64 at = hits.filePosition(12000);
        // Four bytes replace four bytes, so the file keeps its size and every line its position;
        // only the content can give the change away.
        edited.replace(at, 4, "2027");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(edited), edited.size());
        file.close();
        // Tells whether line k lies in a block that was edited. The line's byte range is rounded
        // outwards to whole check blocks, so a line that only partly reaches into such a block
        // counts as changed too. Line sizes can serve as byte counts because the lines are pure
        // ASCII.
        const auto changedAt = [&](qsizetype k) {
            constexpr qint64 kBlock = LineIndex::kCheckBlock;
            const qint64 from = hits.filePosition(k) / kBlock * kBlock;
            const qint64 to = (hits.filePosition(k) + lines[k].size() + kBlock - 1) / kBlock * kBlock;
            return original.mid(from, to - from) != edited.mid(from, to - from);
        };

        searchStats stats;
        const MappingPass::Outcome outcome =
            MappingPass(kinds, nullptr).recordAndMap(search, stats, c.workers, c.linesApart);
        EXPECT_TRUE(outcome.recordingErrors.isEmpty()) << c.name;
        EXPECT_TRUE(outcome.mappingErrors.isEmpty()) << c.name;
        ASSERT_EQ(hits.runsWithRecords(), 0) << c.name;
        qsizetype changed = 0;
        for (qsizetype k = 0; k < hits.size(); ++k) {
            const auto hit = hits.at(k);
            QString text;
            if (changedAt(k)) {
                ++changed;
                // The text is read in two ways, straight from the results and through the hit's
                // line, and both must give the message exactly. "upp" would have changed its lower
                // case letters had it run on it.
                ASSERT_EQ(hits.text(k, text), LineIndex::kWrittenOverReadMessage) << c.name << " " << k;
                ASSERT_EQ(hit->lineDesc->lineText, LineIndex::kWrittenOverReadMessage) << c.name << " " << k;
                ASSERT_TRUE(hit->lineDesc->metaData.isEmpty()) << c.name << " " << k;
            } else {
                ASSERT_EQ(hits.text(k, text), lines[k].toUpper()) << c.name << " " << k;
                ASSERT_EQ(hit->lineDesc->lineText, lines[k].toUpper()) << c.name << " " << k;
                // Only the colour span is left, since the spans of value actions are dropped once
                // mapped. Upper case keeps the length, so the span still lies on the user name:
                // from just after "user=" to the character before " took".
                ASSERT_EQ(rangesOf(*hit->lineDesc),
                          (QList<QPair<qint64, qint64>>{
                              {lines[k].indexOf("user=") + 5, lines[k].indexOf(" took") - 1}}))
                    << c.name << " " << k;
            }
        }
        // A 4 KiB block holds about 80 of these lines of some 50 bytes. The upper bound leaves
        // room for an edit that touches two blocks, yet fails if the message spreads further
        // through the file.
        EXPECT_TRUE(changed > 0 && changed < 200) << c.name << " " << changed;
    }
}
