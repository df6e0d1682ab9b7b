/*
 * Checks the layout arithmetic of the log view and the zoom view without drawing anything. Each
 * test fills an input struct, usually from baseInput or zoomInput, runs a LogViewLayout function
 * and compares the returned rows, boxes and counts with numbers worked out by hand. Wrapping is
 * tested first as bare piece offsets, then through whole frames, where the joined rows must give
 * back the complete text. Character widths are fixed at a few pixels or come from a measure
 * callback, so the expected values don't depend on a font.
 */
#include "logview/LogViewLayout.h"
#include "app/StringUtils.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

// The default height holds exactly 340 / 17 = 20 line heights. The lines are left empty for each
// test to fill in, while lineCount stays at 12345 unless a test changes it, so the number column
// is sized for a large file even when a test lays out a single line.
LogViewLayout::Input baseInput(double width = 600, double height = 340)
{
    LogViewLayout::Input input;
    input.width = width;
    input.height = height;
    input.lineHeight = 17;
    input.textWidth = 7;
    input.fileOpen = true;
    input.lineCount = 12345;
    return input;
}

// The zoom view at its design width, its numbers 28 pixels wide, over one line.
LogViewLayout::ZoomInput zoomInput(double height, bool wrap, const LogLine& line)
{
    LogViewLayout::ZoomInput input;
    input.width = 487;
    input.height = height;
    input.textHeight = 15;
    input.textWidth = 7;
    input.numberColumnWidth = 28;
    input.wrap = wrap;
    input.lines = {line};
    return input;
}

QList<LogLine> numberedLines(qint64 first, int count, const QString& text = QStringLiteral("line"))
{
    QList<LogLine> lines;
    for (int i = 0; i < count; ++i)
        lines.append(LogLine{first + i, text});
    return lines;
}

// Turns start offsets back into text: a piece runs to the next start, and the last one to the end
// of the text. "aaaa bbbb cccc" at width 10 has the starts 0 and 9, which gives "aaaa bbbb" and "
// cccc". An empty text still has the one start 0 and so gives one empty piece.
QStringList piecesOf(const QString& text, qsizetype width)
{
    QStringList pieces;
    const QList<qsizetype> starts = LogViewLayout::pieceStarts(text, width);
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        pieces.append(text.mid(starts[i], end - starts[i]));
    }
    return pieces;
}

} // namespace

TEST(LogViewLayoutTest, WrapCutsAtBreakCharactersAndKeepsEveryCharacter)
{
    struct Case
    {
        QString text;
        qsizetype width;
        QStringList pieces;
    };
    // A break character opens the next piece instead of ending the current one. In the tab case
    // the first window of 4 is "a", tab, "b", tab; the cut falls before the second tab. A tab
    // counts as one character here, so the last piece, two tabs and two letters, just fits the
    // width of 4. With no break at all, "abcdefghijklmnop" is cut at 8.
    const Case cases[] = {
        {QString(), 10, {QString()}},
        {QStringLiteral("short"), 10, {QStringLiteral("short")}},
        {QStringLiteral("aaaa bbbb cccc"), 10, {QStringLiteral("aaaa bbbb"), QStringLiteral(" cccc")}},
        {QStringLiteral("abcdefghijklmnop"), 8, {QStringLiteral("abcdefgh"), QStringLiteral("ijklmnop")}},
        {QStringLiteral("a\tb\tc\td\te"),
         4,
         {QStringLiteral("a\tb"), QStringLiteral("\tc"), QStringLiteral("\td\te")}},
        // A break before the lower bound of the search does not count: the window is cut whole.
        {QStringLiteral("a,bcdefghij"), 8, {QStringLiteral("a,bcdefg"), QStringLiteral("hij")}},
    };
    for (const Case& c : cases) {
        const QStringList pieces = piecesOf(c.text, c.width);
        EXPECT_EQ(pieces, c.pieces) << c.text.toStdString();
        // Checked apart from the table, so a separator lost at a cut is reported even if the
        // expected pieces have the same mistake.
        EXPECT_EQ(pieces.join(QString()), c.text);
        EXPECT_EQ(LogViewLayout::countPieces(c.text, c.width), c.pieces.size());
    }
}

TEST(LogViewLayoutTest, WrapWidthBelowFourStillEnds)
{
    // Spaces alone offer a break at each position, including the first. A cut taken there would
    // give an empty piece and leave the start where it was, so wrapping would not end; the check
    // for non-empty pieces guards that progress.
    const QString text(50, u' ');
    for (qsizetype width : {0, 1, 2, 3}) {
        const QStringList pieces = piecesOf(text, width);
        EXPECT_EQ(pieces.join(QString()), text);
        for (const QString& piece : pieces)
            EXPECT_FALSE(piece.isEmpty());
    }
}

TEST(LogViewLayoutTest, DisplayTextExpandsTabsToSpacesAndCutsTheOffset)
{
    struct Case
    {
        QString piece;
        qint64 offset;
        QString shown;
    };
    // The offset counts columns after tab expansion, not characters of the piece. "a", tab, "b"
    // expands to 6 columns, so offset 3 falls inside the tab and leaves two of its spaces before
    // the "b", and offset 6 leaves nothing.
    const Case cases[] = {
        {QStringLiteral("a\tb"), 0, QStringLiteral("a    b")},
        {QStringLiteral("a\tb"), 1, QStringLiteral("    b")},
        {QStringLiteral("a\tb"), 3, QStringLiteral("  b")},
        {QStringLiteral("a\tb"), 6, QString()},
        {QStringLiteral("abc"), 10, QString()},
    };
    for (const Case& c : cases) {
        const QString shown = LogViewLayout::displayText(c.piece, QStringLiteral("    "), c.offset, 1000);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(shown.contains(u'"'));
    }
    // The last argument caps the length of the result, so a very long piece yields just the 50
    // characters asked for.
    EXPECT_EQ(LogViewLayout::displayText(QString(100000, u'x'), QStringLiteral("    "), 0, 50).size(), 50);
}

TEST(LogViewLayoutTest, MetricsOfTheWorkedExample)
{
    // Passes 21 lines, more than the view can hold, so that the height and not the supply of lines
    // limits the rows.
    const LogViewFrame frame = LogViewLayout::layoutLogView([] {
        auto input = baseInput();
        input.lines = numberedLines(0, 21);
        return input;
    }());
    EXPECT_EQ(frame.possibleDisplayableLines, 20);
    // The text starts right of the 49-pixel number column: (590 - 49) / 7.
    EXPECT_EQ(frame.possibleDisplayLineWidth, 77);
    EXPECT_EQ(frame.lineNumberWidth, 49);
    // Baselines 17, 34, ... 323: the 20th line would sit on the bottom edge.
    ASSERT_EQ(frame.rows.size(), 19);
    EXPECT_EQ(frame.rows.first().baseline, 17);
    EXPECT_EQ(frame.rows.first().number, QStringLiteral("1"));
    // The box starts at the right edge of the number column and ends at 590, the width of 600 less
    // a 10-pixel margin. Its bottom equals the baseline of its row.
    EXPECT_EQ(frame.bounds.first().topLeftX, 49);
    EXPECT_EQ(frame.bounds.first().topLeftY, 0);
    EXPECT_EQ(frame.bounds.first().bottomRightX, 590);
    EXPECT_EQ(frame.bounds.first().bottomRightY, 17);
}

TEST(LogViewLayoutTest, ScrollMaximumNeverDropsBelowZero)
{
    // The values follow the line count less half the visible rows, rounded up: 1000 - 21 = 979 for
    // 41 rows and 12345 - 10 = 12335 for 20. This lets the end of the file scroll up to about the
    // middle of the view; 10 - 21 would be negative and becomes 0.
    EXPECT_EQ(LogViewLayout::vScrollMaximum(1000, 41), 979);
    EXPECT_EQ(LogViewLayout::vScrollMaximum(12345, 20), 12335);
    EXPECT_EQ(LogViewLayout::vScrollMaximum(10, 41), 0);
    EXPECT_EQ(LogViewLayout::vScrollMaximum(0, 0), 0);
}

// With wrap on, the lines after a long line near the end can still come to the top of the view.
TEST(LogViewLayoutTest, WrappedScrollMaximumReachesTheLinesAfterALongLineNearTheEnd)
{
    const WrapMeasure tenColumns = WrapMeasure::columns(10);
    const auto file = [](qint64 count, const QHash<qint64, qsizetype>& longLines) {
        QStringList lines;
        for (qint64 k = 0; k < count; ++k)
            lines.append(longLines.contains(k) ? QString(longLines.value(k), u'x') : QStringLiteral("line"));
        return lines;
    };
    struct Case
    {
        const char* what;
        QStringList lines;
        qint64 rows;
        qint64 maximum;
    };
    const Case cases[] = {
        {"short lines keep the unwrapped bound", file(1000, {}), 20, 990},
        {"a line of 10 rows before the last three", file(1000, {{996, 100}}), 20, 997},
        {"a long second line of a five-line file", file(5, {{1, 20000}}), 20, 2},
        {"a last line longer than the room is the top line itself", file(3, {{2, 20000}}), 20, 2},
        {"a short file whose wrapped lines all fit", file(5, {{0, 20}, {1, 20}, {2, 20}, {3, 20}, {4, 20}}),
         20, 0},
        {"no rows", file(5, {{1, 20000}}), 0, 5},
        {"an empty file", file(0, {}), 20, 0},
    };
    for (const Case& c : cases) {
        const qint64 count = c.lines.size();
        // The caller loads only this many lines from the end of the file. The number must not
        // exceed count, or k would start below zero and index outside the list; for the empty file
        // it has to be 0.
        const qint64 wanted = LogViewLayout::wrappedTailLines(count, c.rows);
        QList<LogLine> tail;
        for (qint64 k = count - wanted; k < count; ++k)
            tail.append(LogLine{k, c.lines[k]});
        EXPECT_EQ(LogViewLayout::wrappedVScrollMaximum(count, c.rows, tail, tenColumns), c.maximum) << c.what;
        // Wrapping can only add rows, so it may raise the maximum but must not lower it below the
        // unwrapped one.
        EXPECT_GE(LogViewLayout::wrappedVScrollMaximum(count, c.rows, tail, tenColumns),
                  LogViewLayout::vScrollMaximum(count, c.rows))
            << c.what;
    }
    // Without the tail (a read failure) the bound is the unwrapped one.
    EXPECT_EQ(LogViewLayout::wrappedVScrollMaximum(5, 20, {}, tenColumns), 0);
}

TEST(LogViewLayoutTest, DegenerateFilesAndSizesLayOutWithoutFailing)
{
    struct Case
    {
        qint64 lineCount;
        QList<LogLine> lines;
        double width;
        double height;
        double lineHeight;
    };
    // Covers an empty file, empty lines, a view 3 pixels wide that is narrower than its own
    // 10-pixel margin, a view without any area, and a line height of 0, by which the view's height
    // cannot be divided.
    const Case cases[] = {
        {0, {}, 600, 340, 17},
        {3, numberedLines(0, 3, QString()), 600, 340, 17},
        {1, numberedLines(0, 1), 600, 340, 17},
        {1, numberedLines(0, 1, QString(500, u'x')), 3, 340, 17},
        {1, numberedLines(0, 1), 0, 0, 17},
        {1, numberedLines(0, 1), 600, 340, 0},
    };
    for (const Case& c : cases) {
        auto input = baseInput(c.width, c.height);
        input.lineCount = c.lineCount;
        input.lines = c.lines;
        input.lineHeight = c.lineHeight;
        input.wrap = true;
        const LogViewFrame frame = LogViewLayout::layoutLogView(input);
        EXPECT_LE(frame.bounds.size(), c.lines.size());
        // The order of the two conditions matters for the empty file: lines.first() must not run
        // on an empty list, and it is skipped as long as the row has no text.
        for (const LogViewRow& row : frame.rows)
            EXPECT_TRUE(row.text.isEmpty() || !c.lines.first().lineText.isEmpty());
    }
}

TEST(LogViewLayoutTest, WrappedTopLineStartsAtMicroStartAndRecordsItsPieceCount)
{
    auto input = baseInput(129, 340); // wrap width trunc((119 - 49) / 7) = 10
    input.wrap = true;
    input.lines = {LogLine{0, QStringLiteral("aaaaaaaaaabbbbbbbbbbcccccccccc")},
                   LogLine{1, QStringLiteral("next")}};
    struct Case
    {
        qint64 microStart;
        QStringList texts;
        QString numberOnFirstRow;
    };
    // microStart is the number of pieces of the top line scrolled past. At 1 the "b" piece comes
    // first and still carries number 1, so a partly scrolled line stays identifiable. At 3 all its
    // pieces are gone and the first row belongs to the next line, number 2.
    const Case cases[] = {
        {0,
         {QStringLiteral("aaaaaaaaaa"), QStringLiteral("bbbbbbbbbb"), QStringLiteral("cccccccccc"),
          QStringLiteral("next")},
         QStringLiteral("1")},
        {1,
         {QStringLiteral("bbbbbbbbbb"), QStringLiteral("cccccccccc"), QStringLiteral("next")},
         QStringLiteral("1")},
        {3, {QStringLiteral("next")}, QStringLiteral("2")},
    };
    for (const Case& c : cases) {
        input.microStart = c.microStart;
        const LogViewFrame frame = LogViewLayout::layoutLogView(input);
        QStringList texts;
        for (const LogViewRow& row : frame.rows)
            texts.append(row.text);
        EXPECT_EQ(texts, c.texts) << c.microStart;
        EXPECT_TRUE(frame.topLineWrapped);
        // Counts all pieces of the top line, 30 characters at 10 per row, not just those still
        // visible, so it stays 3 when microStart has passed the whole line.
        EXPECT_EQ(frame.midStep, 3);
        EXPECT_EQ(frame.rows.first().number, c.numberOnFirstRow);
    }
    // A top line that the offset has passed draws nothing and its box has no height.
    input.microStart = 3;
    const LogViewFrame passed = LogViewLayout::layoutLogView(input);
    EXPECT_EQ(double(passed.bounds.first().bottomRightY), passed.bounds.first().topLeftY);
}

TEST(LogViewLayoutTest, HitBandsCoverHitLinesOnly)
{
    auto input = baseInput();
    input.lines = numberedLines(0, 12);
    input.hasHits = true;
    input.isHit = [](qint64 line) { return line == 5 || line == 9; };
    const LogViewFrame frame = LogViewLayout::layoutLogView(input);
    ASSERT_EQ(frame.hitBands.size(), 2);
    EXPECT_EQ(frame.hitBands.first(), QRectF(49, 5 + frame.bounds[5].topLeftY, 541, 19.5));
    // The isHit callback is still set, so this shows that hasHits alone switches the bands off.
    input.hasHits = false;
    EXPECT_TRUE(LogViewLayout::layoutLogView(input).hitBands.isEmpty());
}

TEST(LogViewLayoutTest, HitTestTakesTheUpperLineOnASharedEdge)
{
    auto input = baseInput();
    input.lines = numberedLines(0, 5);
    const LogViewFrame frame = LogViewLayout::layoutLogView(input);
    struct Case
    {
        double x;
        double y;
        qint64 line; // -1: no line
    };
    const Case cases[] = {{49, 0, 0},    {300, 17, 0}, {300, 18, 1},  {590, 30, 1},
                          {591, 30, -1}, {48, 30, -1}, {300, 200, -1}};
    for (const Case& c : cases) {
        const LineXYBounds* box = LogViewLayout::lineAt(frame.bounds, c.x, c.y);
        // lineAt returns null when no box is hit. It is mapped to -1 because 0 is a real line
        // number.
        EXPECT_EQ(box ? box->lineDesc.lineNumber : -1, c.line) << c.x << "," << c.y;
    }
}

TEST(LogViewLayoutTest, AHugeWrappedLineLaysOutOnlyTheRowsOnScreen)
{
    auto input = baseInput(600, 340);
    input.wrap = true;
    // At 77 characters per row this line has 64936 pieces, so wrapping it completely for each
    // layout would be far more work than filling about 20 rows.
    input.lines = {LogLine{0, QString(5'000'000, u'x')}};
    const LogViewFrame frame = LogViewLayout::layoutLogView(input);
    EXPECT_LE(frame.rows.size(), 21);
    // Only the pieces the screen needs are counted; stepping down counts further.
    EXPECT_EQ(frame.midStep, frame.possibleDisplayableLines + 2);
    // The box of the line runs on past the bottom edge of the view, although no rows are made for
    // the part below it.
    EXPECT_GT(frame.bounds.first().bottomRightY, 340);
    WrapIndex wrap;
    // The layout gets a pointer to the index, so wrap must outlive the calls that use this input.
    // With microStart at 1000 the count reaches 1000 + 20 + 2 = 1022 pieces, still a small part of
    // the line.
    input.topLineWrap = &wrap;
    input.microStart = 1000;
    const LogViewFrame deeper = LogViewLayout::layoutLogView(input);
    EXPECT_EQ(deeper.midStep, 1000 + deeper.possibleDisplayableLines + 2);
    EXPECT_EQ(deeper.rows.first().text, QString(77, u'x'));
}

TEST(LogViewLayoutTest, ZoomDrawsTheFirstLineApartAndAlwaysNumbers)
{
    LogViewLayout::ZoomInput input;
    input.width = 487;
    input.height = 239;
    input.textHeight = 15;
    input.textWidth = 8;
    input.numberColumnWidth = 30;
    input.lines = numberedLines(100, 11);
    const LogViewFrame frame = LogViewLayout::layoutZoom(input);
    ASSERT_FALSE(frame.rows.isEmpty());
    EXPECT_TRUE(frame.rows.first().firstLine);
    EXPECT_EQ(frame.rows.first().number, QStringLiteral("101"));
    EXPECT_FALSE(frame.rows[1].firstLine);
    // With no lines there is no first line to set apart, and the layout must return no rows
    // instead of reading one.
    input.lines.clear();
    EXPECT_TRUE(LogViewLayout::layoutZoom(input).rows.isEmpty());
}

TEST(LogViewLayoutTest, WrapIndexFindsPiecesInAnyOrder)
{
    // The 35 characters repeated 200 times make 7000, which is at least 778 pieces at width 9, so
    // piece 700 used below exists.
    const QString text = QStringLiteral("abc def,ghi.jkl-mno)pqr]stu vwx yz ").repeated(200);
    const QList<qsizetype> starts = LogViewLayout::pieceStarts(text, 9);
    WrapIndex wrap;
    wrap.reset(0, text, 9);
    // The jumps go far ahead, back, ahead and back to 0 before the last piece, so an index that
    // could only move forward from its latest position would fail.
    for (qsizetype piece : {qsizetype(700), qsizetype(3), qsizetype(512), qsizetype(0), starts.size() - 1})
        EXPECT_EQ(wrap.pieceStart(piece), starts[piece]) << piece;
    // One past the last piece gives the end of the text, so a piece's end can be read as the start
    // of the next one without a special case.
    EXPECT_EQ(wrap.pieceStart(starts.size()), text.size());
    EXPECT_EQ(wrap.countUpTo(10), 10);
    EXPECT_EQ(wrap.countUpTo(1'000'000), starts.size());
    // Resetting to another line must drop all pieces found for the old text. An empty line counts
    // as one piece, since it still takes a row.
    wrap.reset(1, QString(), 9);
    EXPECT_EQ(wrap.countUpTo(5), 1);
}

TEST(LogViewLayoutTest, PiecesAreThoseOfTheSharedWordWrap)
{
    // Random texts rich in break characters, cut at many widths: the view must wrap exactly as
    // the rest of the system does.
    const QString alphabet = QStringLiteral("ab ,.-)]\tcd");
    quint32 seed = 7;
    for (int round = 0; round < 200; ++round) {
        QString text;
        // The unsigned 32-bit product wraps around by definition, so the fixed seed gives the same
        // texts on each run. Lengths range from 0 to 299, which lets empty texts and texts shorter
        // than the width occur too.
        const int length = int((seed = seed * 1103515245u + 12345u) % 300);
        for (int i = 0; i < length; ++i)
            text += alphabet[int((seed = seed * 1103515245u + 12345u) % alphabet.size())];
        for (qsizetype width : {4, 5, 8, 13, 40}) {
            EXPECT_EQ(piecesOf(text, width), StringUtils::wordWrap1(text, width))
                << text.toStdString() << " at " << width;
        }
    }
}

namespace {

// Width of drawn text where every character is 7 pixels, or 14 for a "W" when wide is set.
double drawnWidth(const QString& text, bool wideW)
{
    // Tabs need no case of their own, because this is applied to row text in which they have
    // already become spaces.
    double width = 0;
    for (QChar c : text)
        width += (wideW && c == u'W') ? 14.0 : 7.0;
    return width;
}

WrapMeasure wideWMeasure()
{
    WrapMeasure measure;
    measure.advance = [](QStringView text, qsizetype i) {
        // Has to agree with how a tab is drawn: four spaces of 7 pixels make 28. A smaller value
        // here would let rows with tabs run past the text area.
        if (text[i] == u'\t')
            return 28.0;
        return text[i] == u'W' ? 14.0 : 7.0;
    };
    measure.key = 99;
    return measure;
}

} // namespace

TEST(LogViewLayoutTest, WrappedRowsStayInsideTheVisibleTextArea)
{
    const QString words = QStringLiteral("2026-03-01 00:00:00.023 INFO  [T00] io id=0x271687b2 took=201ms "
                                         "ip=10.183.142.102 checksum mismatch detected");
    struct Case
    {
        double width;
        double coveredRight;
        bool lineNumbers;
        QString text;
        bool wideW;
    };
    const Case cases[] = {
        {580, 0, true, words.repeated(3), false},
        {518, 0, true, words.repeated(3), false},
        {580, 19, true, words.repeated(3), false},
        {300, 0, false, QString(500, u'x'), false},
        {300, 0, true, QStringLiteral("a\tb\tc\t\t\tdef\tghij\t").repeated(20), false},
        {300, 24, true, QStringLiteral("WWW www WWWW,w").repeated(30), true},
    };
    for (const Case& c : cases) {
        // A height of 5000 leaves room for over 290 rows, so the whole line is laid out and the
        // joined rows can be compared with the complete text.
        auto input = baseInput(c.width, 5000);
        input.coveredRight = c.coveredRight;
        input.lineNumbers = c.lineNumbers;
        input.wrap = true;
        input.lines = {LogLine{0, c.text}};
        if (c.wideW)
            input.measure = wideWMeasure();
        const LogViewFrame frame = LogViewLayout::layoutLogView(input);
        // The space left after the covered strip, the margin and the number column. For a width of
        // 580 with 19 pixels covered it is 580 - 19 - 10 - 49 = 502, which gives 71 columns of 7
        // pixels.
        const double textArea = c.width - c.coveredRight - 10 - double(frame.lineNumberWidth);
        // The column count uses the plain 7-pixel width even in the case where a "W" takes 14.
        // There the limit in pixels, checked for each row below, is what keeps the text inside.
        EXPECT_EQ(frame.possibleDisplayLineWidth, qint64(textArea / 7)) << c.width;
        QString drawn;
        for (const LogViewRow& row : frame.rows) {
            EXPECT_LE(drawnWidth(row.text, c.wideW), textArea) << row.text.toStdString();
            drawn += row.text;
        }
        // Works on a copy because replace changes the string in place.
        QString expanded = c.text;
        EXPECT_EQ(drawn, expanded.replace(u'\t', QStringLiteral("    ")));
        EXPECT_GT(frame.rows.size(), 1);
    }
}

TEST(LogViewLayoutTest, ZoomRowsStayRightOfTheNumbersAndInsideTheView)
{
    const QString text = QStringLiteral("aaaa bbbb\tcccc,dddd.eeee-ffff)gggg]hhhh").repeated(10);
    // The height of 2000 is generous so that no row is cut off at the bottom and the joined text
    // can be compared in full.
    const LogViewFrame frame = LogViewLayout::layoutZoom(zoomInput(2000, true, LogLine{1000, text}));
    QString drawn;
    for (const LogViewRow& row : frame.rows) {
        // The limit is 449 pixels: the width of 487 less the 10-pixel margin and the 28 pixels of
        // the numbers.
        EXPECT_LE(drawnWidth(row.text, false), 487 - 10 - 28) << row.text.toStdString();
        drawn += row.text;
    }
    QString expanded = text;
    EXPECT_EQ(drawn, expanded.replace(u'\t', QStringLiteral("    ")));
}

// A row that is not wrapped is shortened at the view's width less 10 pixels counted from where its
// text starts, past the numbers and under whatever covers the edge; a wrapped row is shortened
// only where it would pass the visible text area.
TEST(LogViewLayoutTest, AnUnwrappedRowIsShortenedAtTheWidthLessTheMarginFromItsStart)
{
    QList<double> widths;
    // Takes the place of the shortening callback: it notes the width it is offered and returns the
    // text unchanged, so the row later shows how much text was passed in. It holds widths by
    // reference, which is why the list is cleared before each layout.
    const auto record = [&widths](const QString& text, double maxWidth) {
        widths.append(maxWidth);
        return text;
    };
    const QString longLine(2000, u'x');
    for (const bool wrap : {false, true}) {
        widths.clear();
        auto input = baseInput(600, 40);
        input.coveredRight = 19;
        input.wrap = wrap;
        input.elide = record;
        input.lines = {LogLine{0, longLine}};
        const LogViewFrame frame = LogViewLayout::layoutLogView(input);
        // Without this, a layout that never called the callback would pass, since the loop below
        // would have nothing to compare.
        ASSERT_FALSE(widths.isEmpty());
        // Wrapped, the limit is 600 - 19 - 10 - 49 = 522 pixels. Unwrapped it stays 590, and
        // neither the covered strip nor the numbers reduce it.
        const double expected = wrap ? 600 - 19 - 10 - double(frame.lineNumberWidth) : 590;
        for (const double width : widths)
            EXPECT_EQ(width, expected) << "wrap " << wrap;
        if (!wrap) {
            // The integer division gives 84 characters, more than fit in the visible 522 pixels,
            // so the layout must not trim an unwrapped row to the visible columns before the
            // callback sees it.
            EXPECT_GE(frame.rows.front().text.size(), 590 / 7) << "the row holds text to its full width";
        }
    }

    for (const bool wrap : {false, true}) {
        widths.clear();
        LogViewLayout::ZoomInput input = zoomInput(40, wrap, LogLine{1000, longLine});
        input.elide = record;
        // The frame is ignored, as only the recorded widths matter: 449 when wrapped, and 487 - 10
        // = 477 otherwise.
        LogViewLayout::layoutZoom(input);
        ASSERT_FALSE(widths.isEmpty());
        for (const double width : widths)
            EXPECT_EQ(width, wrap ? 487 - 10 - 28 : 477) << "zoom, wrap " << wrap;
    }
}
