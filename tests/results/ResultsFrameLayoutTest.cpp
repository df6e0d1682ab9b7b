/*
 * Checks the geometry of the results viewer: how many rows and characters fit, which rows a scroll
 * position shows, and the frame of rows, parts and hit boxes that layout builds. Each frame test
 * fills a LineManager, calls breakDownLines and hands the manager over through inputFor. The
 * measure function set there gives 7 for each UTF-16 unit, so that expected positions can be
 * worked out exactly. Scroll positions are set on the Input before layout is called.
 */
#include "results/ResultsFrameLayout.h"

#include "results/LineManager.h"
#include "results/ResultFixtures.h"

#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

constexpr double kCharWidth = 7.0;
constexpr double kLineHeight = 17.0;

// The Input keeps only the address of the manager, so the manager has to outlive it. The default
// text colour (1, 2, 3) equals no fixture colour, which makes a part that fell back to it easy to
// tell.
ResultsFrameLayout::Input inputFor(const LineManager& lines, double width = 540, double height = 428)
{
    ResultsFrameLayout::Input input;
    input.width = width;
    input.height = height;
    input.lineHeight = kLineHeight;
    input.textWidth = kCharWidth;
    input.fore = Color(1, 2, 3);
    input.lines = &lines;
    input.measure = [](const QString& text) { return kCharWidth * double(text.size()); };
    return input;
}

QStringList numbersOf(const ResultsFrame& frame)
{
    QStringList numbers;
    for (const ResultsFrameRow& row : frame.rows)
        numbers.append(row.number);
    return numbers;
}

} // namespace

TEST(ResultsFrameLayout, RowsAndCharactersThatFit)
{
    // The count is not raised to 0: a height of 0 gives -1, so callers have to accept a negative
    // number. A line height of 0 gives 0 instead of a division.
    EXPECT_EQ(ResultsFrameLayout::displayableRows(428, 20, 17), 23);
    EXPECT_EQ(ResultsFrameLayout::displayableRows(20, 20, 17), 0);
    EXPECT_EQ(ResultsFrameLayout::displayableRows(0, 20, 17), -1);
    EXPECT_EQ(ResultsFrameLayout::displayableRows(428, 20, 0), 0);
    // The three results fit (width - 3 * 20) / character width: 480 / 7.5 = 64, and -10 / 7 =
    // -1.428 for a width below 60.
    EXPECT_DOUBLE_EQ(ResultsFrameLayout::possibleDisplayWidth(540, 20, 7.5), 64.0);
    EXPECT_NEAR(ResultsFrameLayout::possibleDisplayWidth(540, 20, 7.0), 68.571, 0.001);
    EXPECT_NEAR(ResultsFrameLayout::possibleDisplayWidth(50, 20, 7.0), -1.428, 0.001);
    // Before the font is measured the width is no number of characters at all.
    EXPECT_EQ(ResultsFrameLayout::possibleDisplayWidth(540, 20, 0), 0);
    // NaN compares false with every number, so a plain test for <= 0 would let it through.
    EXPECT_EQ(ResultsFrameLayout::possibleDisplayWidth(540, 20, std::numeric_limits<double>::quiet_NaN()), 0);
}

// Both ends are inclusive, so 20 rows span 21 indexes: scroll 10 gives 10 to 30. Near the end the
// window is pulled back to stay full, so scroll 90 of 100 gives 79 to 99. Fewer sub-lines than fit
// start at 0 whatever the scroll, and none at all give 0 to -1, the empty range that
// getLineBreakdowns accepts.
TEST(ResultsFrameLayout, WhichSubLinesAreDrawn)
{
    struct Case
    {
        qint64 n, rows, v, first, last;
    } cases[] = {
        {100, 20, 10, 10, 30}, {100, 20, 90, 79, 99}, {5, 20, 0, 0, 4},  {5, 20, 3, 0, 4},
        {100, 20, 80, 79, 99}, {100, 20, 79, 79, 99}, {0, 20, 0, 0, -1}, {100, 20, -4, 0, 20},
    };
    for (const auto& c : cases) {
        const auto [first, last] = ResultsFrameLayout::visibleRange(c.n, c.rows, c.v);
        EXPECT_EQ(first, c.first) << c.n << " " << c.v;
        EXPECT_EQ(last, c.last) << c.n << " " << c.v;
    }
}

// Measures how far the first range sticks out of the second on each side: 2 to 14 against 5 to 10
// gives 5 - 2 = 3 and 14 - 10 = 4. Ranges without overlap give a marker pair instead, -1 when
// before and -2 when after. Ends are inclusive, so 2 to 5 still overlaps in one place.
TEST(ResultsFrameLayout, RangeOverlapTable)
{
    struct Case
    {
        qint64 a, b, c, d, left, right;
    } cases[] = {
        {0, 3, 5, 10, -1, -1}, {11, 14, 5, 10, -2, -2}, {5, 10, 5, 10, 0, 0},
        {8, 14, 5, 10, 0, 4},  {2, 7, 5, 10, 3, 0},     {2, 14, 5, 10, 3, 4},
        {2, 5, 5, 10, 3, 0},   {10, 13, 5, 10, 0, 3},   {7, 7, 5, 10, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsFrameLayout::rangeOverlap(c.a, c.b, c.c, c.d), std::make_pair(c.left, c.right))
            << c.a << ".." << c.b;
}

TEST(ResultsFrameLayout, LineNumbersShowOncePerLineAndOnTheTopRow)
{
    LineManager lines;
    lines.addLineToBeManaged(makeLine(0, QString(25, 'a')));
    lines.addLineToBeManaged(makeLine(6, QString(12, 'b')));
    lines.addLineToBeManaged(makeLine(999, "c"));
    lines.wrappedEnabled = true;
    lines.wrappedMaxLineWidth = 10;
    lines.breakDownLines();
    ResultsFrameLayout::Input input = inputFor(lines);
    ResultsFrame frame = ResultsFrameLayout::layout(input);
    EXPECT_EQ(numbersOf(frame), (QStringList{"1", "", "", "7", "", "1000"}));
    // Three digits of the last 0-based number plus four mean widths.
    EXPECT_EQ(frame.lineNumberWidth, qint64(7 * kCharWidth));
    // Scrolled to the second row of the first line: that row shows its line's number.
    input.vScroll = 1;
    // The height is reduced so that the scroll takes effect: at 428 all six rows fit and the
    // window would start at row 0 again.
    input.height = 4 * kLineHeight + 24;
    frame = ResultsFrameLayout::layout(input);
    EXPECT_EQ(frame.first, 1);
    EXPECT_EQ(numbersOf(frame).first(), "1");
    EXPECT_EQ(frame.rows[0].baseline, int(kLineHeight));
    EXPECT_EQ(frame.rows[1].baseline, int(2 * kLineHeight));
}

// The three rows of the wrapped line have a box each, and all three lead to its one descriptor.
// Boxes start where the line numbers end and run to the frame's right edge. The first ends at y 17
// and the next starts at 18, so they do not overlap.
TEST(ResultsFrameLayout, HitBoxesCoverEachRowOfTheTextArea)
{
    LineManager lines;
    const auto wrapped = makeLine(4, QString(25, 'a'));
    lines.addLineToBeManaged(wrapped);
    lines.addLineToBeManaged(makeLine(5, "b"));
    lines.wrappedEnabled = true;
    lines.wrappedMaxLineWidth = 10;
    lines.breakDownLines();
    const ResultsFrame frame = ResultsFrameLayout::layout(inputFor(lines));
    ASSERT_EQ(frame.bounds.size(), 4);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(frame.bounds[row].lineDesc, wrapped) << row;
    EXPECT_EQ(frame.bounds[3].lineDesc->lineText, "b");
    const DynamicDataViewerLineXYBounds& first = frame.bounds[0];
    EXPECT_EQ(first.topLeftX, double(frame.lineNumberWidth));
    EXPECT_EQ(first.topLeftY, 1);
    EXPECT_EQ(first.bottomRightY, 17);
    EXPECT_EQ(first.bottomRightX, 540);
    EXPECT_EQ(frame.bounds[1].topLeftY, 18);
}

TEST(ResultsFrameLayout, HorizontalScrollCutsWholeCharacters)
{
    // Parts of 3, 5 and 2 characters scrolled by 5: the first is gone, the second shows its last
    // three characters at x 0, the third follows whole.
    auto line = makeLine(0, QStringLiteral("abcdefghij"));
    colour(*line, 3, 7, kFore, kRed);
    LineManager lines;
    lines.addLineToBeManaged(line);
    lines.breakDownLines();
    ResultsFrameLayout::Input input = inputFor(lines);
    input.hScroll = 5;
    const ResultsFrame frame = ResultsFrameLayout::layout(input);
    ASSERT_EQ(frame.rows.size(), 1);
    const auto& parts = frame.rows[0].parts;
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].text, "fgh");
    EXPECT_EQ(parts[0].x, 0);
    EXPECT_EQ(parts[0].fore, kRed);
    EXPECT_EQ(parts[1].text, "ij");
    EXPECT_EQ(parts[1].x, 3 * kCharWidth);
    EXPECT_EQ(parts[1].fore, Color(1, 2, 3));
    // Scrolled past the end the row draws no text but keeps its number and its box.
    input.hScroll = 50;
    const ResultsFrame past = ResultsFrameLayout::layout(input);
    EXPECT_TRUE(past.rows[0].parts.isEmpty());
    EXPECT_EQ(past.rows[0].number, "1");
    EXPECT_EQ(past.bounds.size(), 1);
}

// Scrolled sideways into an emoji (two UTF-16 units), the row never draws half of it, which would
// show as a replacement mark that is not in the line.
TEST(ResultsFrameLayout, HorizontalScrollKeepsEmojiWhole)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString text =
        QStringLiteral("ab") + emoji + QStringLiteral("cd") + emoji + emoji + QStringLiteral("e");
    auto line = makeLine(0, text);
    colour(*line, 2, 5, kFore, kRed);
    colour(*line, 6, 9, kBack, kYellow);
    LineManager lines;
    lines.addLineToBeManaged(line);
    lines.breakDownLines();
    // A part is whole when it neither starts with the second half of a pair nor ends with the
    // first half. Empty text fails, so a check that allows it has to say so itself.
    const auto whole = [](const QString& part) {
        return !part.isEmpty() && !part.front().isLowSurrogate() && !part.back().isHighSurrogate();
    };
    for (qint64 hScroll = 0; hScroll <= text.size(); ++hScroll) {
        ResultsFrameLayout::Input input = inputFor(lines);
        input.hScroll = hScroll;
        const ResultsFrame frame = ResultsFrameLayout::layout(input);
        QString shown;
        for (const ResultsFramePart& part : frame.rows.at(0).parts) {
            EXPECT_TRUE(whole(part.text)) << hScroll;
            shown += part.text;
        }
        // What is drawn is the end of the line, from the scroll position or just after it.
        EXPECT_TRUE(text.endsWith(shown)) << hScroll;
        // Scroll 3 lands between the halves of the first emoji: drawing starts at 4 and shows 7 of
        // the 11 units, which is 11 - 3 - 1.
        EXPECT_GE(shown.size(), text.size() - hScroll - 1) << hScroll;
    }
    // A window that ends inside an emoji keeps it whole too.
    for (qint64 from = 0; from < text.size(); ++from)
        for (qint64 to = from + 1; to <= text.size(); ++to) {
            const LineBreakDownPtr window = lines.visibleSubLine(0, from, to);
            EXPECT_TRUE(whole(window->subLineText) || window->subLineText.isEmpty()) << from << " " << to;
            EXPECT_EQ(window->subLineTextPartsText.join(QString()), window->subLineText) << from << " " << to;
        }
}

// Characters that take no room of their own (combining accents, the joiners of an emoji sequence)
// still fill the row to its right edge: a row is not cut short while the line goes on.
TEST(ResultsFrameLayout, ZeroWidthCharactersDoNotCutTheRowShort)
{
    const QChar accent(0x0301);
    // Accents get no width, so the number of characters no longer tells how wide a text is: 200
    // accented letters are 400 units but only 1400 wide.
    const auto measure = [accent](const QString& text) {
        return kCharWidth * double(text.size() - text.count(accent));
    };
    struct Case
    {
        QString text;
        qint64 hScroll;
    };
    const QString accented = QString(QStringLiteral("e")) + accent;
    // In turn: more text than fits, a scroll that starts on an accent (unit 101), 401 accents in a
    // row before the tail, and a line of 33 visible characters, 231 wide, that fits whole.
    const Case cases[] = {
        {accented.repeated(200) + QStringLiteral("END"), 0},
        {accented.repeated(200) + QStringLiteral("END"), 101},
        {accented + QString(accent).repeated(400) + QStringLiteral("tail"), 0},
        {accented.repeated(30) + QStringLiteral("END"), 0},
    };
    for (const Case& c : cases) {
        auto line = makeLine(0, c.text);
        colour(*line, 10, 19, kFore, kRed);
        LineManager lines;
        lines.addLineToBeManaged(line);
        lines.breakDownLines();
        ResultsFrameLayout::Input input = inputFor(lines);
        input.measure = measure;
        input.hScroll = c.hScroll;
        const ResultsFrame frame = ResultsFrameLayout::layout(input);
        ASSERT_EQ(frame.rows.size(), 1);
        QString shown;
        double right = 0;
        for (const ResultsFramePart& part : frame.rows[0].parts) {
            shown += part.text;
            right = part.x + part.width;
        }
        const QString rest = c.text.mid(c.hScroll);
        const double textArea = input.width - double(frame.lineNumberWidth);
        EXPECT_TRUE(rest.startsWith(shown)) << c.hScroll;
        // Either the rest of the line is drawn or the row reaches the edge.
        if (shown != rest) {
            EXPECT_GE(right, textArea) << c.text.size() << " " << c.hScroll;
        }
    }
}

// A background loses its alpha, 200 becoming opaque, while a text colour keeps its 100. Characters
// without a background get no value at all, whereas those without a text colour take the one from
// the Input.
TEST(ResultsFrameLayout, BackgroundsAreOpaqueAndTextKeepsItsTransparency)
{
    auto line = makeLine(0, QStringLiteral("abcdef"));
    colour(*line, 0, 2, kBack, Color(10, 20, 30, 200));
    colour(*line, 3, 5, kFore, Color(40, 50, 60, 100));
    LineManager lines;
    lines.addLineToBeManaged(line);
    lines.breakDownLines();
    const ResultsFrame frame = ResultsFrameLayout::layout(inputFor(lines));
    const auto& parts = frame.rows[0].parts;
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].back, Color(10, 20, 30));
    EXPECT_EQ(parts[0].fore, Color(1, 2, 3));
    EXPECT_FALSE(parts[1].back.has_value());
    EXPECT_EQ(parts[1].fore, Color(40, 50, 60, 100));
}

TEST(ResultsFrameLayout, EmptyResultsDrawNothingAndKeepNoBoxes)
{
    LineManager lines;
    lines.breakDownLines();
    const ResultsFrame frame = ResultsFrameLayout::layout(inputFor(lines));
    EXPECT_TRUE(frame.rows.isEmpty());
    EXPECT_TRUE(frame.bounds.isEmpty());
    // The number of rows that would fit does not depend on the results, so it is the same 23 as
    // displayableRows(428, 20, 17).
    EXPECT_EQ(frame.possibleDisplayableLines, 23);
}
