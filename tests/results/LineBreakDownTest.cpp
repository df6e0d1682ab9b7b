/*
 * Tests how a line's coloured spans are cut into drawable parts once the line is wrapped into
 * rows. Lines go through LineManager, either whole by subLinesOf or one stretch at a time by
 * cutOf, and the records are compared as part texts, as positions with a command, or as colours
 * per character. Span ends are inclusive, while the end given to breakDownSubLine is exclusive. A
 * random test checks the same rules against an independent calculation, and the last tests cover
 * reading colours and the debug output.
 */
#include "results/LineBreakDown.h"

#include "results/LineManager.h"
#include "results/ResultFixtures.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

using Parts = std::vector<std::vector<Meta>>;

// The second number of a plain part is a length where breakDownSubLine makes it: plain(20, 10) is
// 20 to 29. Rows that follow the line's last colour hold an exclusive end instead: plain(60, 90)
// is 60 to 89.
const Meta plain(qint64 startIdx, qint64 endIdx)
{
    return {startIdx, endIdx, 0, 0, QString()};
}

// The first pair counts from where the current step begins, which is the row start or the
// character after the previous coloured part; the second pair keeps the span's positions in the
// line. With a step at 30, span 40 to 44 becomes 10 to 14.
Meta fore(qint64 startIdx, qint64 endIdx, qint64 origStart, qint64 origEnd)
{
    return {startIdx, endIdx, origStart, origEnd, kFore};
}

Meta back(qint64 startIdx, qint64 endIdx, qint64 origStart, qint64 origEnd)
{
    return {startIdx, endIdx, origStart, origEnd, kBack};
}

// The sub-lines of one line wrapped at width (no break characters in these texts, so the cuts are hard).
QList<LineBreakDownPtr> subLinesOf(const std::shared_ptr<LineDescriptor>& line, qint64 width)
{
    // The manager dies on return, so the pointers handed back must keep the rows alive on their
    // own.
    LineManager manager;
    manager.addLineToBeManaged(line);
    // Wrapping has to be set before breakDownLines, which cuts the rows; a width of 0 leaves the
    // line in one row.
    manager.wrappedEnabled = width > 0;
    manager.wrappedMaxLineWidth = width;
    manager.breakDownLines();
    return manager.getLineBreakdowns(0, manager.getNumVScrollLines() - 1);
}

// breakDownSubLine alone over characters start..end-1 of the line.
LineBreakDown cutOf(const LineDescriptor& line, qint64 start, qint64 end)
{
    LineBreakDown record;
    LineManager::breakDownSubLine(line.lineText, start, end, LineManager::colourQueue(line), record);
    return record;
}

QStringList texts(const LineBreakDown& record)
{
    return record.subLineTextPartsText;
}

} // namespace

TEST(LineBreakDown, PartsOfTheSubLineExamples)
{
    // Positions 10 to 19 and 40 to 44 carry a text colour and a background; the line wraps at 30.
    auto line = makeLine(12, QString(60, 'x'));
    // One span with two commands gives one part with two metas, not two parts.
    colourBoth(*line, 10, 19, kRed, kYellow);
    colourBoth(*line, 40, 44, kBlue, kGreen);
    const auto rows = subLinesOf(line, 30);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->lineNum, 12);
    EXPECT_EQ(metasOf(*rows[0]),
              (Parts{{plain(0, 10)}, {fore(10, 19, 10, 19), back(10, 19, 10, 19)}, {plain(20, 10)}}));
    EXPECT_EQ(texts(*rows[0]), (QStringList{QString(10, 'x'), QString(10, 'x'), QString(10, 'x')}));
    EXPECT_EQ(metasOf(*rows[1]),
              (Parts{{plain(30, 10)}, {fore(10, 14, 40, 44), back(10, 14, 40, 44)}, {plain(45, 15)}}));
    EXPECT_EQ(texts(*rows[1]), (QStringList{QString(10, 'x'), QString(5, 'x'), QString(15, 'x')}));
    EXPECT_EQ(drawnColours(*rows[1]).mid(10, 5), QStringList(5, "B/G"));
}

TEST(LineBreakDown, PartsOfTheWorkedExample)
{
    // Twelve characters wrapped at 6; r1 and r2 colour 2..8 in both ways, r3 colours 10.
    auto line = makeLine(0, QStringLiteral("abcdefghijkl"));
    colourBoth(*line, 2, 8, kRed, kYellow);
    colour(*line, 10, 10, kFore, kBlue);
    const auto rows = subLinesOf(line, 6);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(texts(*rows[0]), (QStringList{"ab", "cdef"}));
    // The span's end stays 8 although the row stops at 5; only the part's text is clipped, to
    // cdef.
    EXPECT_EQ(metasOf(*rows[0]), (Parts{{plain(0, 2)}, {fore(2, 8, 2, 8), back(2, 8, 2, 8)}}));
    // This row starts at 6, so span 2 to 8 continues as 0 to 8 - 6 = 2. The next step starts at 9,
    // so character 10 stands at 10 - 9 = 1, not at 4 as counted from the row.
    EXPECT_EQ(texts(*rows[1]), (QStringList{"ghi", "j", "k", "l"}));
    // The text colour carries on into the second row alone: its companion, the background, is spent.
    EXPECT_EQ(metasOf(*rows[1]),
              (Parts{{fore(0, 2, 2, 8)}, {plain(9, 1)}, {fore(1, 1, 10, 10)}, {plain(11, 1)}}));
    EXPECT_EQ(drawnColours(*rows[1]), (QStringList{"R/-", "R/-", "R/-", "-/-", "B/-", "-/-"}));
}

// Two colours on one span that runs past its row: the one recorded first goes on into the rows
// after it, the other colours the row the span starts in only.
TEST(LineBreakDown, ACutRangeGoesOnWithoutItsCompanion)
{
    struct Case
    {
        const char* name;
        bool backgroundFirst;
        QStringList firstRow;
        QStringList laterRows;
    } cases[] = {
        {"text colour first",
         false,
         {"-/-", "-/-", "R/Y", "R/Y"},
         {"R/-", "R/-", "R/-", "R/-", "R/-", "-/-"}},
        {"background first", true, {"-/-", "-/-", "R/Y", "R/Y"}, {"-/Y", "-/Y", "-/Y", "-/Y", "-/Y", "-/-"}},
    };
    for (const auto& c : cases) {
        auto line = makeLine(0, QString(10, 'x'));
        if (c.backgroundFirst) {
            // colourBoth records the text colour first, so the reverse order is built by hand: the
            // background opens the span and the text colour follows as its second command.
            LineMetaData& span = line->metaData.emplaceBack(2, 8, kBack, QVariant::fromValue(kYellow));
            span.cmds.append(CmdDescriptor(kFore, QVariant::fromValue(kRed)));
        } else {
            colourBoth(*line, 2, 8, kRed, kYellow);
        }
        const auto rows = subLinesOf(line, 4);
        ASSERT_EQ(rows.size(), 3) << c.name;
        EXPECT_EQ(drawnColours(*rows[0]), c.firstRow) << c.name;
        EXPECT_EQ(drawnColours(*rows[1]) + drawnColours(*rows[2]), c.laterRows) << c.name;
        // The continuation carries its one command.
        const std::vector<Meta> continued = metasOf(*rows[1]).front();
        ASSERT_EQ(continued.size(), 1u) << c.name;
        EXPECT_EQ(continued.front().cmd, c.backgroundFirst ? kBack : kFore) << c.name;
    }
}

TEST(LineBreakDown, LinesWithoutColourHaveOnePlainPartPerRow)
{
    auto line = makeLine(0, QString(90, 'x'));
    colour(*line, 3, 5, QStringLiteral("prfx"), kRed); // not a colour command
    colour(*line, 7, 8, kFore, kRed);
    const auto rows = subLinesOf(line, 30);
    ASSERT_EQ(rows.size(), 3);
    // Rows after the last colour are plain from start to end.
    EXPECT_EQ(metasOf(*rows[1]), (Parts{{plain(30, 60)}}));
    EXPECT_EQ(metasOf(*rows[2]), (Parts{{plain(60, 90)}}));
    const auto empty = subLinesOf(makeLine(0, QString()), 30);
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(texts(*empty[0]), QStringList{QString()});
    EXPECT_EQ(metasOf(*empty[0]), (Parts{{plain(0, 0)}}));
}

TEST(LineBreakDown, CutEdgeCases)
{
    const QString twelve = QStringLiteral("abcdefghijkl");
    struct Case
    {
        const char* name;
        qint64 spanStart;
        qint64 spanEnd;
        qint64 start;
        qint64 end;
        QStringList texts;
        Parts metas;
    } cases[] = {
        {"no colour in the line", -1, -1, 3, 9, {"defghi"}, {{plain(3, 6)}}},
        {"range begins at the end", 6, 8, 0, 6, {"abcdef"}, {{plain(0, 6)}}},
        {"range at the step start", 0, 2, 0, 6, {"abc", "def"}, {{fore(0, 2, 0, 2)}, {plain(3, 3)}}},
        {"range ends on the last character", 3, 5, 0, 6, {"abc", "def"}, {{plain(0, 3)}, {fore(3, 5, 3, 5)}}},
        {"range ends one past the sub-line", 3, 6, 0, 6, {"abc", "def"}, {{plain(0, 3)}, {fore(3, 6, 3, 6)}}},
        {"its continuation", 3, 6, 6, 12, {"g", "hijkl"}, {{fore(0, 0, 3, 6)}, {plain(7, 5)}}},
        {"one character", 4, 4, 0, 6, {"abcd", "e", "f"}, {{plain(0, 4)}, {fore(4, 4, 4, 4)}, {plain(5, 1)}}},
        {"empty range", 2, 1, 0, 6, {"ab", "", "cdef"}, {{plain(0, 2)}, {fore(2, 1, 2, 1)}, {plain(2, 4)}}},
        {"empty sub-line", 2, 4, 5, 5, {""}, {{plain(5, 0)}}},
        {"range past the text", 9, 40, 6, 12, {"ghi", "jkl"}, {{plain(6, 3)}, {fore(3, 34, 9, 40)}}},
    };
    for (const auto& c : cases) {
        auto line = makeLine(0, twelve);
        if (c.spanStart >= 0)
            colour(*line, c.spanStart, c.spanEnd, kFore, kRed);
        // In the continuation case the cut takes characters 6 to 11. Span 3 to 6 reaches only g,
        // at offset 6 - 6 = 0 for both ends, and the plain rest starts at 7 with length 5. A span
        // that starts at the exclusive end, as 6 does in the cut 0 to 6, leaves no part.
        const LineBreakDown record = cutOf(*line, c.start, c.end);
        // A span whose end lies before its start still makes a part with empty text, so texts and
        // metas stay paired.
        EXPECT_EQ(texts(record), c.texts) << c.name;
        EXPECT_EQ(metasOf(record), c.metas) << c.name;
    }
}

TEST(LineBreakDown, RangeAcrossThreeRows)
{
    auto line = makeLine(0, QString(15, 'x'));
    colour(*line, 3, 11, kFore, kRed);
    const auto rows = subLinesOf(line, 5);
    ASSERT_EQ(rows.size(), 3);
    // End 11 is recounted in each row and may lie past it: 11 in the first, 11 - 5 = 6 in the
    // second, whose last offset is 4, and 11 - 10 = 1 in the third.
    EXPECT_EQ(metasOf(*rows[0]), (Parts{{plain(0, 3)}, {fore(3, 11, 3, 11)}}));
    EXPECT_EQ(metasOf(*rows[1]), (Parts{{fore(0, 6, 3, 11)}}));
    EXPECT_EQ(metasOf(*rows[2]), (Parts{{fore(0, 1, 3, 11)}, {plain(12, 3)}}));
}

TEST(LineBreakDown, NestedAndOverlappingColoursKeepEveryColour)
{
    struct Span
    {
        qint64 start;
        qint64 end;
        QString cmd;
        Color colour;
    };
    struct Case
    {
        const char* name;
        std::vector<Span> spans;
        QStringList drawn; // one entry per character of "0123456789"
        // Where the rows of width 4 (0-3, 4-7, 8-9) draw otherwise: a range behind another of the
        // same start is spent at the end of its first row.
        QStringList drawnWrapped = {};
    } cases[] = {
        {"inner text colour over outer",
         {{0, 9, kFore, kRed}, {3, 5, kFore, kBlue}},
         {"R/-", "R/-", "R/-", "B/-", "B/-", "B/-", "R/-", "R/-", "R/-", "R/-"}},
        {"outer background under inner text colour",
         {{0, 9, kBack, kYellow}, {3, 5, kFore, kBlue}},
         {"-/Y", "-/Y", "-/Y", "B/Y", "B/Y", "B/Y", "-/Y", "-/Y", "-/Y", "-/Y"}},
        {"partly overlapping: the later start wins the overlap",
         {{0, 5, kFore, kRed}, {3, 8, kFore, kBlue}},
         {"R/-", "R/-", "R/-", "B/-", "B/-", "B/-", "B/-", "B/-", "B/-", "-/-"}},
        {"same start: the shorter is inner",
         {{2, 8, kFore, kRed}, {2, 4, kBack, kYellow}},
         {"-/-", "-/-", "R/Y", "R/Y", "R/Y", "R/-", "R/-", "R/-", "R/-", "-/-"},
         {"-/-", "-/-", "R/Y", "R/Y", "R/-", "R/-", "R/-", "R/-", "R/-", "-/-"}},
        {"same span twice: the later colour wins",
         {{1, 2, kFore, kRed}, {1, 2, kFore, kBlue}},
         {"-/-", "B/-", "B/-", "-/-", "-/-", "-/-", "-/-", "-/-", "-/-", "-/-"}},
        {"letter case of the keywords",
         {{0, 1, QStringLiteral("f-color"), kRed}, {0, 1, QStringLiteral("B-COLOR"), kGreen}},
         {"R/G", "R/G", "-/-", "-/-", "-/-", "-/-", "-/-", "-/-", "-/-", "-/-"}},
    };
    for (const auto& c : cases) {
        auto line = makeLine(0, QStringLiteral("0123456789"));
        for (const Span& span : c.spans)
            colour(*line, span.start, span.end, span.cmd, span.colour);
        // Each case is drawn unwrapped and at width 4. In the same-start case the background 2 to
        // 4 is shorter than the text colour 2 to 8 and counts as its companion; wrapped, it ends
        // with character 3, so character 4 is red alone.
        for (qint64 width : {0, 4}) {
            QStringList drawn;
            for (const auto& row : subLinesOf(line, width)) {
                drawn += drawnColours(*row);
                ASSERT_EQ(row->subLineTextPartsMeta.size(), row->subLineTextPartsText.size()) << c.name;
            }
            const QStringList& expected = width > 0 && !c.drawnWrapped.isEmpty() ? c.drawnWrapped : c.drawn;
            EXPECT_EQ(drawn, expected) << c.name << " at width " << width;
        }
    }
}

TEST(LineBreakDown, DrawnColoursMatchAPerCharacterOracle)
{
    // Random spans, nested, overlapping, empty and past the end; each character must show the
    // colour of the strongest span over it: the latest start, then the shortest, then the last recorded.
    // A span behind another of the same start (the longer, or the one recorded first of equals)
    // colours only the row it starts in.
    auto* random = QRandomGenerator::global();
    const Color palette[] = {kRed, kBlue, kYellow, kGreen};
    for (int round = 0; round < 200; ++round) {
        const int length = random->bounded(0, 40);
        auto line = makeLine(round, QString(length, 'x'));
        struct Span
        {
            qint64 start;
            qint64 end;
            bool background;
            Color colour;
        };
        std::vector<Span> spans;
        const int count = random->bounded(0, 7);
        for (int i = 0; i < count; ++i) {
            // bounded leaves out its upper limit, so starts go up to length + 2, past the text,
            // and ends run from start - 1, an empty span, to start + 13.
            const qint64 start = random->bounded(0, length + 3);
            const qint64 end = start - 1 + random->bounded(0, 15);
            const bool background = random->bounded(2) == 1;
            const Color value = palette[random->bounded(4)];
            spans.push_back({start, end, background, value});
            colour(*line, start, end, background ? kBack : kFore, value);
        }
        // True for a span that another of the same start outlasts, or that equals one recorded
        // earlier. Of 2 to 8 and 2 to 4, the second is the companion; of exact twins, the one
        // recorded later.
        const auto isCompanion = [&spans](size_t k) {
            for (size_t j = 0; j < spans.size(); ++j) {
                if (j == k || spans[j].start != spans[k].start)
                    continue;
                if (spans[j].end > spans[k].end || (spans[j].end == spans[k].end && j < k))
                    return true;
            }
            return false;
        };
        for (qint64 width : {0, 1, 5, 13}) {
            const auto rows = subLinesOf(line, width);
            QStringList expected;
            for (qint64 c = 0; c < length; ++c) {
                // The last row starting at or before c is the one that holds it, which relies on
                // the rows coming in ascending order.
                qint64 rowStart = 0;
                for (const auto& row : rows)
                    if (row->subLineStartIdx <= c)
                        rowStart = row->subLineStartIdx;
                std::optional<Color> text;
                std::optional<Color> back;
                const Span* bestText = nullptr;
                const Span* bestBack = nullptr;
                for (size_t k = 0; k < spans.size(); ++k) {
                    const Span& span = spans[k];
                    if (span.start > c || span.end < c)
                        continue;
                    // A companion drops out only in rows after the one it starts in; in that first
                    // row it still competes, and the comparison below favours it over the span it
                    // accompanies.
                    if (span.start < rowStart && isCompanion(k))
                        continue;
                    const Span*& best = span.background ? bestBack : bestText;
                    // Spans are visited in recording order, so <= lets the later of two equal
                    // spans win. Text colour and background are chosen separately, so neither
                    // hides the other.
                    if (!best || span.start > best->start ||
                        (span.start == best->start && span.end <= best->end))
                        best = &span;
                }
                if (bestText)
                    text = bestText->colour;
                if (bestBack)
                    back = bestBack->colour;
                expected.append(colourName(text) + QLatin1Char('/') + colourName(back));
            }
            QStringList drawn;
            for (const auto& row : rows) {
                drawn += drawnColours(*row);
                // Matching colours would not reveal wrong text, so the parts must also join back
                // into the row's text.
                ASSERT_EQ(row->subLineTextPartsText.join(QString()), row->subLineText);
                ASSERT_EQ(row->subLineTextPartsMeta.size(), row->subLineTextPartsText.size());
            }
            ASSERT_EQ(drawn, expected) << "round " << round << " width " << width;
        }
    }
}

TEST(LineBreakDown, ReadersIgnoreValuesThatHoldNoColour)
{
    LineMetaData noCommand;
    LineMetaData notAColour(0, 1, kFore, QVariant(QStringLiteral("red")));
    LineMetaData otherKeyword(0, 1, QStringLiteral("prfx"), QVariant::fromValue(kRed));
    LineMetaData background(0, 1, kBack, QVariant::fromValue(kGreen));
    const PartColours colours = PartColours::of({noCommand, notAColour, otherKeyword, background});
    EXPECT_FALSE(colours.text.has_value());
    EXPECT_EQ(colours.back, kGreen);
}

TEST(LineBreakDown, DisplayWritesTheRecordToTheDebugLog)
{
    // The lambdas below become plain function pointers and cannot capture, so what they share has
    // to be static. The list is cleared because a repeated run would find the old messages in it.
    static QStringList logged;
    logged.clear();
    // The test run turns debug lines off; this test turns them back on for itself.
    static QLoggingCategory::CategoryFilter previousFilter = nullptr;
    // installFilter runs the new filter over the known categories before it returns, so on a first
    // run previousFilter is still null at that point and has to be tested.
    previousFilter = QLoggingCategory::installFilter([](QLoggingCategory* category) {
        if (previousFilter)
            previousFilter(category);
        // This comes after the previous filter, whose choice would otherwise switch the debug
        // lines off again.
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    });
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged.append(message); });
    LineBreakDown fresh;
    fresh.display();
    LineBreakDown parts;
    parts.subLineTextPartsText = {"ab"};
    // One part with two metas: the one without a command is logged as "No meta", the other by its
    // keyword even though its value is invalid. The subLineText line stays empty because display
    // does not fill it from the parts.
    parts.subLineTextPartsMeta = {PartMetas{LineMetaData(0, 2), LineMetaData(0, 1, kFore, QVariant())}};
    parts.display();
    // Handler and filter are process-wide, so both go back before the test ends; otherwise later
    // tests would log into this list.
    qInstallMessageHandler(previous);
    QLoggingCategory::installFilter(previousFilter);
    EXPECT_EQ(
        logged,
        (QStringList{":: -- LineNum: 0SubLineNum: 0SubLineStIdx: 0subLineEndIdx0",
                     ":: --     subLineText: ", ":: -- LineNum: 0SubLineNum: 0SubLineStIdx: 0subLineEndIdx0",
                     ":: --     subLineText: ", ":: -- --->ab", ":: -- +++>No meta", ":: -- +++>F-Color"}));
}
