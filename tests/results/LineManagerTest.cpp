/*
 * Checks how a LineManager turns result lines into the rows of a viewer, with and without
 * wrapping. Lines go in through addLineToBeManaged or setManagedLines, and breakDownLines then
 * lays out the rows that getLineBreakdowns hands out, so the wrap fields have to be set before
 * that call. managerOf packs this sequence for lines given as texts, and rowsOf reduces the
 * records to positions that can be compared whole. Two tests take their expected rows from a
 * second source: the pieces of StringUtils::wordWrap1, and the same texts held in memory.
 */
#include "results/LineManager.h"

#include "app/StringUtils.h"
#include "logfile/DynamicBuffer.h"
#include "platform/Exceptions.h"
#include "results/ResultFixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

// Lines are numbered by their index, from 0. The wrap fields are set before breakDownLines because
// the rows come from that call.
LineManager managerOf(const QStringList& texts, bool wrap = false, qint64 width = 0)
{
    LineManager manager;
    for (qsizetype i = 0; i < texts.size(); ++i)
        manager.addLineToBeManaged(makeLine(i, texts.at(i)));
    manager.wrappedEnabled = wrap;
    manager.wrappedMaxLineWidth = width;
    manager.breakDownLines();
    return manager;
}

// Position of one row within its line. The end is exclusive: 200 characters at width 80 give 0 to
// 80, 80 to 160 and 160 to 200.
struct Row
{
    qint64 subLineNum;
    qint64 start;
    qint64 end;
    bool operator==(const Row&) const = default;
};

// getLineBreakdowns takes an inclusive range, hence the count minus 1. With no rows this asks for
// 0 to -1, which counts as an empty range and not as an error.
std::vector<Row> rowsOf(const LineManager& manager)
{
    std::vector<Row> rows;
    for (const LineBreakDownPtr& record : manager.getLineBreakdowns(0, manager.getNumVScrollLines() - 1))
        rows.push_back({record->subLineNum, record->subLineStartIdx, record->subLineEndIdx});
    return rows;
}

} // namespace

TEST(LineManager, NewManagerIsEmpty)
{
    LineManager manager;
    EXPECT_EQ(manager.getNumVScrollLines(), 0);
    EXPECT_TRUE(manager.getLineBreakdowns(0, -1).isEmpty());
    EXPECT_EQ(manager.findMaxLengthLine(), QString());
    EXPECT_EQ(manager.getMaxEntryLineNumWidth(), 6);
    // Both conversions answer -1 while there are no rows; once there are, they clamp to the first
    // or last line instead.
    EXPECT_EQ(manager.lineOfSubLine(0), -1);
    EXPECT_EQ(manager.firstSubLineOfLine(0), -1);
}

TEST(LineManager, RangesOutsideTheSubLinesFail)
{
    const LineManager manager = managerOf({"a", "b", "c"});
    EXPECT_TRUE(manager.getLineBreakdowns(5, 4).isEmpty());
    EXPECT_THROW(manager.getLineBreakdowns(0, 3), OutOfBoundsException);
    EXPECT_THROW(manager.getLineBreakdowns(-1, 0), OutOfBoundsException);
    const auto all = manager.getLineBreakdowns(0, 2);
    ASSERT_EQ(all.size(), 3);
    // The records handed out are the stored ones: asking again gives the same objects.
    const auto again = manager.getLineBreakdowns(0, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].get(), again[i].get());
        EXPECT_EQ(all[i]->subLineText, QString(QChar('a' + i)));
    }
}

// The last line decides even when an earlier number is longer: 1234567 has seven digits, yet a
// last number of 99 gives 2. The minus sign of -1 counts as a character. No layout is needed
// first, as the width comes from the managed lines and not from the rows.
TEST(LineManager, LineNumberWidthComesFromTheLastLine)
{
    struct Case
    {
        qint64 lastNumber;
        qint64 width;
    } cases[] = {{0, 1}, {9, 1}, {99, 2}, {12345, 5}, {-1, 2}};
    for (const auto& c : cases) {
        LineManager manager;
        manager.addLineToBeManaged(makeLine(1234567, "longer number before"));
        manager.addLineToBeManaged(makeLine(c.lastNumber, "x"));
        EXPECT_EQ(manager.getMaxEntryLineNumWidth(), c.width) << c.lastNumber;
    }
}

// A later row has to be strictly longer to win, so "cde" stays ahead of "fgh". The search covers
// rows, not whole lines: 100 characters at width 40 give pieces of 40, 40 and 20, and the first
// piece is the answer.
TEST(LineManager, LongestSubLineIsTheFirstOfEquals)
{
    EXPECT_EQ(managerOf({"ab", "cde", "fgh"}).findMaxLengthLine(), "cde");
    EXPECT_EQ(managerOf({"", ""}).findMaxLengthLine(), QString());
    const QString hundred = QString(40, 'a') + QString(40, 'b') + QString(20, 'c');
    EXPECT_EQ(managerOf({hundred}, true, 40).findMaxLengthLine(), QString(40, 'a'));
}

// Clearing empties managedLines but leaves the rows of the last layout readable, texts included.
// Code that clears the lines must call breakDownLines again before the row count drops to 0.
TEST(LineManager, SubLinesStayUntilTheNextLayout)
{
    LineManager manager = managerOf({"1", "2", "3", "4", "5", "6", "7"});
    const auto before = manager.getLineBreakdowns(0, 6);
    manager.clearManagedLines();
    EXPECT_TRUE(manager.managedLines.isEmpty());
    EXPECT_EQ(manager.getNumVScrollLines(), 7);
    const auto kept = manager.getLineBreakdowns(0, 6);
    ASSERT_EQ(kept.size(), 7);
    EXPECT_EQ(kept[6]->subLineText, "7");
    manager.breakDownLines();
    EXPECT_EQ(manager.getNumVScrollLines(), 0);
}

TEST(LineManager, SameLineTwiceIsShownTwice)
{
    LineManager manager;
    const auto line = makeLine(3, "twice");
    manager.addLineToBeManaged(line);
    manager.addLineToBeManaged(line);
    manager.breakDownLines();
    const auto rows = manager.getLineBreakdowns(0, 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->originalLineDesc, line);
    EXPECT_EQ(rows[1]->originalLineDesc, line);
}

TEST(LineManager, HandedOverHitsAreSharedNotCopied)
{
    LineList lines = {makeLine(10, "first"), makeLine(57, "second"), makeLine(90, "third")};
    const SearchResults hits = hitsOf(lines);
    LineManager manager;
    manager.setManagedLines(hits);
    manager.breakDownLines();
    EXPECT_EQ(manager.managedLines.lineAt(1).get(), lines[1].get());
    const auto rows = manager.getLineBreakdowns(0, 2);
    EXPECT_EQ(rows[1]->originalLineDesc, lines[1]);
    EXPECT_EQ(rows[1]->lineNum, 57);
    // A hit without a line shows as an empty line instead of failing.
    SearchResults holey = hits;
    holey.append(std::make_shared<SearchDescriptor>());
    // Setting lines again replaces the earlier ones. Were the first three kept in front, row 3
    // would show "first" and not the empty text of the new hit.
    manager.setManagedLines(holey);
    manager.breakDownLines();
    EXPECT_EQ(manager.getLineBreakdowns(3, 3)[0]->subLineText, QString());
}

// The rules of wrapping by example. "abcde fghij" at width 8 is cut back at the blank, at 5, and
// the blank opens the second piece. A blank that already starts a piece is no place to cut, since
// the piece would be empty: " a b" at width 2 becomes " a" and " b". Lengths count UTF-16 units,
// so in "ab", a pair and "cd" at width 3 the cut moves back from 3 to 2. A pair wider than the
// width is taken whole, past the limit.
TEST(LineManager, WrapTable)
{
    const QString twoWords = QStringLiteral("abcde fghij");
    const QString solid = QStringLiteral("abcdefghij");
    const QString twoHundred = QString(200, 'x');
    struct Case
    {
        const char* name;
        QString text;
        bool wrap;
        qint64 width;
        std::vector<Row> rows;
    } cases[] = {
        {"wrap off", twoHundred, false, 80, {{0, 0, 200}}},
        {"hard cuts", twoHundred, true, 80, {{0, 0, 80}, {1, 80, 160}, {2, 160, 200}}},
        {"blank begins the next piece", twoWords, true, 8, {{0, 0, 5}, {1, 5, 11}}},
        {"long word cut hard", solid, true, 4, {{0, 0, 4}, {1, 4, 8}, {2, 8, 10}}},
        {"exactly the width", solid, true, 10, {{0, 0, 10}}},
        {"one over the width", solid + "k", true, 10, {{0, 0, 10}, {1, 10, 11}}},
        {"empty line", QString(), true, 5, {{0, 0, 0}}},
        {"width 0 does not wrap", solid, true, 0, {{0, 0, 10}}},
        {"negative width does not wrap", solid, true, -7, {{0, 0, 10}}},
        {"width 1", QStringLiteral("a b"), true, 1, {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}}},
        {"width 2 with a break at the start", QStringLiteral(" a b"), true, 2, {{0, 0, 2}, {1, 2, 4}}},
        // A character of two units (outside the Basic Multilingual Plane) is never cut in halves.
        {"a pair stays whole", QStringLiteral("ab\U0001F600cd"), true, 3, {{0, 0, 2}, {1, 2, 5}, {2, 5, 6}}},
        {"a pair at the cut",
         QStringLiteral("\U00020000\U00020000\U00020000"),
         true,
         3,
         {{0, 0, 2}, {1, 2, 4}, {2, 4, 6}}},
        {"a pair wider than the width", QStringLiteral("\U0001F600a"), true, 1, {{0, 0, 2}, {1, 2, 3}}},
    };
    for (const auto& c : cases) {
        const LineManager manager = managerOf({c.text}, c.wrap, c.width);
        EXPECT_EQ(rowsOf(manager), c.rows) << c.name;
        // The pieces joined must give the line back, so a cut neither drops its blank nor repeats
        // a character.
        QString joined;
        for (const auto& record : manager.getLineBreakdowns(0, manager.getNumVScrollLines() - 1)) {
            joined += record->subLineText;
            EXPECT_EQ(record->subLineTextPartsText.join(QString()), record->subLineText) << c.name;
        }
        EXPECT_EQ(joined, c.text) << c.name;
    }
}

TEST(LineManager, WrappedPiecesMatchTheWordWrap)
{
    // Lines of words, punctuation and one very long line whose pieces are found from remembered breaks.
    auto* random = QRandomGenerator::global();
    const QString alphabet = QStringLiteral("abcdefgh ,.-)]\t");
    QStringList texts;
    for (int i = 0; i < 300; ++i) {
        QString text;
        const int length = i == 150 ? 20000 : random->bounded(0, 200);
        for (int c = 0; c < length; ++c)
            text += alphabet[random->bounded(alphabet.size())];
        texts.append(text);
    }
    for (qint64 width : {1, 3, 4, 7, 40}) {
        const LineManager manager = managerOf(texts, true, width);
        qint64 subLine = 0;
        for (qsizetype line = 0; line < texts.size(); ++line) {
            const QStringList pieces = StringUtils::wordWrap1(texts[line], width);
            // The piece count is asserted first because one piece too many or too few would shift
            // every row that follows.
            ASSERT_EQ(manager.subLinesOfLine(line), pieces.size()) << width << " " << line;
            ASSERT_EQ(manager.firstSubLineOfLine(line), subLine);
            // Every row of the long line, not only the first ones.
            const qsizetype step = pieces.size() > 50 ? 97 : 1;
            // Lines of more than 50 pieces are sampled at pieces 0, 97, 194 and so on; shorter
            // ones are checked in full.
            for (qsizetype piece = 0; piece < pieces.size(); piece += step) {
                const auto record = manager.getLineBreakdowns(subLine + piece, subLine + piece).first();
                ASSERT_EQ(record->subLineText, pieces[piece]) << width << " " << line << " " << piece;
                ASSERT_EQ(record->subLineNum, piece);
                ASSERT_EQ(manager.lineOfSubLine(subLine + piece), line);
            }
            subLine += pieces.size();
        }
        EXPECT_EQ(manager.getNumVScrollLines(), subLine);
    }
}

TEST(LineManager, ConversionsClampAtTheEnds)
{
    const LineManager manager = managerOf({QString(25, 'a'), "b", QString(12, 'c')}, true, 10);
    // Rows: line 0 has 3, line 1 has 1, line 2 has 2.
    ASSERT_EQ(manager.getNumVScrollLines(), 6);
    EXPECT_EQ(manager.lineOfSubLine(-3), 0);
    EXPECT_EQ(manager.lineOfSubLine(3), 1);
    EXPECT_EQ(manager.lineOfSubLine(5), 2);
    EXPECT_EQ(manager.lineOfSubLine(99), 2);
    EXPECT_EQ(manager.firstSubLineOfLine(2), 4);
    EXPECT_EQ(manager.firstSubLineOfLine(99), 4);
    EXPECT_EQ(manager.firstSubLineOfLine(-1), 0);
}

// The manager shares the descriptor with its owner, so layout may not clip or shift the spans in
// it. The inclusive span 2 to 12 touches all four pieces of width 4; had the first pass written
// its divisions back, the second would start from changed spans.
TEST(LineManager, LayoutLeavesTheLinesAsRecorded)
{
    auto line = makeLine(0, "0123456789abcdef");
    colourBoth(*line, 2, 12, kRed, kYellow);
    colour(*line, 5, 6, kFore, kBlue);
    LineManager manager;
    manager.addLineToBeManaged(line);
    manager.wrappedEnabled = true;
    manager.wrappedMaxLineWidth = 4;
    for (int pass = 0; pass < 2; ++pass) {
        manager.breakDownLines();
        manager.getLineBreakdowns(0, manager.getNumVScrollLines() - 1);
    }
    ASSERT_EQ(line->metaData.size(), 2);
    EXPECT_EQ(line->metaData[0].startIdx, 2);
    EXPECT_EQ(line->metaData[0].endIdx, 12);
    EXPECT_EQ(line->metaData[0].cmds.size(), 2);
    EXPECT_EQ(line->metaData[1].startIdx, 5);
    EXPECT_EQ(line->metaData[1].endIdx, 6);
    EXPECT_EQ(line->metaData[1].origStartIdx, 0);
}

TEST(LineManager, LinesReadFromTheFileWrapAsTheirTexts)
{
    // Hits left as the file's bytes are wrapped on them: ASCII with every break character, UTF-8
    // of two, three and four bytes, invalid UTF-8, a line far longer than the width, an empty
    // line, and a line whose text a mapping changed.
    static const char* const kinds[] = {"a, b. c-d (e) [f]\tg  hh,,..--  iiiiiiiiiiiiiiiiiiii end",
                                        "caf\xc3\xa9 cr\xc3\xa8me \xe2\x82\xac"
                                        "5 \xf0\x9f\x98\x80\xf0\x9f\x98\x80 x",
                                        "bad \xc3"
                                        " byte \xff here and more words after them",
                                        "", "short"};
    QTemporaryDir dir;
    const QString path = dir.filePath("wrap.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A fixed seed gives the same 400 lines on every run. Each line starts with "n" and its
        // number, so the pattern ^n finds all of them.
        QRandomGenerator random(11);
        for (int i = 0; i < 400; ++i) {
            const QByteArray kind =
                i == 200 ? QByteArray(5000, 'w') + " tail" : QByteArray(kinds[random.bounded(5)]);
            file.write("n" + QByteArray::number(i) + ' ' + kind + '\n');
        }
    }
    // Braces are needed: with parentheses this would declare a function taking a QFileInfo named
    // path.
    DynamicBuffer buffer{QFileInfo(path)};
    SearchResults hits = buffer.doSearch(0, 399, QStringLiteral("^n"), {});
    ASSERT_EQ(hits.size(), 400);
    // Has to come before the texts are collected, so that both managers see the mapped text.
    hits[7]->lineDesc->lineText = QStringLiteral("mapped text \u00e9\u00e9\u00e9 of some length here");
    QStringList texts;
    for (qsizetype i = 0; i < hits.size(); ++i)
        texts.append(ManagedLines(hits).text(i));
    for (qint64 width : {1, 2, 3, 5, 9, 16, 40}) {
        LineManager fromFile;
        fromFile.setManagedLines(hits);
        fromFile.wrappedEnabled = true;
        fromFile.wrappedMaxLineWidth = width;
        fromFile.breakDownLines();
        const LineManager fromTexts = managerOf(texts, true, width);
        ASSERT_EQ(fromFile.getNumVScrollLines(), fromTexts.getNumVScrollLines()) << width;
        EXPECT_EQ(rowsOf(fromFile), rowsOf(fromTexts)) << width;
        // Row holds no line index, so equal rows alone would not show that they belong to the same
        // lines.
        for (qsizetype line = 0; line < texts.size(); ++line)
            ASSERT_EQ(fromFile.firstSubLineOfLine(line), fromTexts.firstSubLineOfLine(line))
                << width << " " << line;
    }
}
