/*
 * Compares HTML pages built from result lines with expected markup: coloured pages, plain red
 * ones, and the limits that end a page early. ManagedLines takes the lines directly, so no
 * LineManager and no wrapping take part. The helpers page and span build the actual and the
 * expected side, which in most comparisons must match character for character. pageCharactersFor
 * turns free memory into a limit, pageBudget caps that limit, and coloured and plain stop at the
 * one they are given.
 */
#include "results/ResultsHtmlPage.h"

#include "results/ResultFixtures.h"

#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

QString page(const LineList& lines)
{
    return ResultsHtmlPage::coloured(ManagedLines(lines));
}

// The arg call with several texts fills all places in one pass, so a %1 inside the line's text
// stays as it is.
QString span(const QString& back, const QString& fore, const QString& text)
{
    return QStringLiteral("<span style=background-color:%1;color:%2;>%3</span>").arg(back, fore, text);
}

// White and black stand in wherever a part has no background or text colour of its own.
const QString kWhite = QStringLiteral("#FFFFFF");
const QString kBlack = QStringLiteral("#000000");

} // namespace

TEST(ResultsHtmlPage, PagesOfLines)
{
    auto both = makeLine(0, QStringLiteral("abcdef"));
    colour(*both, 2, 3, kBack, kYellow);
    colour(*both, 2, 3, kFore, kRed);
    // Two text colours on the same characters, where the one added later wins. The line before it
    // has a background and a text colour from separate spans, which meet in one element.
    auto twice = makeLine(1, QStringLiteral("xy"));
    colour(*twice, 0, 1, kFore, kRed);
    colour(*twice, 0, 1, kFore, kBlue);
    auto back = makeLine(2, QStringLiteral("z"));
    colour(*back, 0, 0, kBack, Color(0x12, 0x34, 0x56));
    struct Case
    {
        const char* name;
        LineList lines;
        QString body;
    } cases[] = {
        {"no lines", {}, QString()},
        {"plain line", {makeLine(0, "plain")}, span(kWhite, kBlack, "plain") + "<br>"},
        {"empty line", {makeLine(0, QString())}, span(kWhite, kBlack, QString()) + "<br>"},
        {"text colour and background on one span",
         {both},
         span(kWhite, kBlack, "ab") + span("#FFFF00", "#FF0000", "cd") + span(kWhite, kBlack, "ef") + "<br>"},
        {"the second text colour wins", {twice}, span(kWhite, "#0000FF", "xy") + "<br>"},
        {"background alone", {back}, span("#123456", kBlack, "z") + "<br>"},
        {"markup and ampersands are text",
         {makeLine(0, QStringLiteral("<script>a & b</script>  \t>"))},
         span(kWhite, kBlack, "&lt;script&gt;a &amp; b&lt;/script&gt;  \t&gt;") + "<br>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page(c.lines), "<html><body>" + c.body + "</body></html>") << c.name;
}

TEST(ResultsHtmlPage, ColourTexts)
{
    EXPECT_EQ(ResultsHtmlPage::colourText(Color(255, 0, 16)), "#FF0010");
    // A colour with transparency keeps its whole "&h" form.
    EXPECT_EQ(ResultsHtmlPage::colourText(Color(255, 0, 16, 0x80)), "&h80FF0010");
}

TEST(ResultsHtmlPage, EveryLineIsShownUnwrappedAndAVeryLongOneByItsStart)
{
    const QString longText(500, QLatin1Char('w'));
    EXPECT_EQ(page({makeLine(0, longText)}),
              "<html><body>" + span(kWhite, kBlack, longText) + "<br></body></html>");

    // No count of lines ends a page.
    LineList many;
    for (int i = 0; i < 25000; ++i)
        many.append(makeLine(i, QStringLiteral("line %1").arg(i)));
    const QString all = page(many);
    EXPECT_EQ(all.count(QStringLiteral("<br>")), 25000);
    EXPECT_TRUE(all.contains(span(kWhite, kBlack, "line 24999") + "<br></body></html>"));
    EXPECT_FALSE(all.contains(QStringLiteral("Showing the first")));

    // A line of millions of characters is shown by its start, in its colours, and how much is left.
    auto huge = makeLine(0, QString(4'000'001, QLatin1Char('x')));
    // The inclusive span crosses the cut. 4000001 characters less 3967233 hidden ones leave 32768,
    // so 8 of the 40 red characters remain, and the note follows in the default colours.
    colour(*huge, 32760, 32799, kFore, kRed);
    const qsizetype kept = ResultsHtmlPage::kMaxLineCharacters;
    EXPECT_EQ(page({huge}), "<html><body>" + span(kWhite, kBlack, QString(32760, QLatin1Char('x'))) +
                                span(kWhite, "#FF0000", QString(kept - 32760, QLatin1Char('x'))) +
                                span(kWhite, kBlack, "\n[3967233 more characters not shown]") +
                                "<br></body></html>");
    EXPECT_EQ(ResultsHtmlPage::plain(ManagedLines(LineList{huge})),
              "<html><body><span style='color:red'>" + QString(kept, QLatin1Char('x')) +
                  "\n[3967233 more characters not shown]<br></span></body></html>");
}

// Where memory would run short, the page stops before the line that would take it past what is
// left, with a note; the first line is always on it.
TEST(ResultsHtmlPage, APageStopsOnlyWhereMemoryWouldRunShort)
{
    LineList lines;
    for (int i = 0; i < 10; ++i)
        lines.append(makeLine(i, QStringLiteral("line %1").arg(i)));
    // All ten texts have the same length, so the size of one row holds for each of them.
    const qint64 row = (span(kWhite, kBlack, "line 0") + "<br>").size();
    const qint64 head = QStringLiteral("<html><body>").size();
    struct Case
    {
        const char* why;
        qint64 maxPageCharacters;
        qint64 shown;
    } cases[] = {
        {"no limit", -1, 10},
        {"room for all", head + 10 * row, 10},
        {"room for two and a half", head + 2 * row + row / 2, 2},
        {"room for none", 0, 1},
    };
    // Room for two and a half rows shows two, since a row is not cut to fit, and a limit of 0
    // still shows the first line.
    for (const Case& c : cases) {
        const QString shown = ResultsHtmlPage::coloured(ManagedLines(lines), c.maxPageCharacters);
        EXPECT_EQ(shown.count(QStringLiteral(";>line ")), c.shown) << c.why;
        EXPECT_EQ(shown.contains(ResultsHtmlPage::truncationNote(c.shown, 10)), c.shown < 10) << c.why;
    }
    const QString plainPage = ResultsHtmlPage::plain(ManagedLines(lines), 0);
    EXPECT_EQ(plainPage.count(QStringLiteral("line ")), 1);
    EXPECT_TRUE(plainPage.contains(ResultsHtmlPage::truncationNote(1, 10)));
    // The bytes free less what a run leaves, at a generous cost per character; none known, no limit.
    constexpr qint64 kGiB = qint64(1) << 30;
    EXPECT_EQ(ResultsHtmlPage::pageCharactersFor(-1), -1);
    EXPECT_EQ(ResultsHtmlPage::pageCharactersFor(0), 0);
    // With 9 GiB free 1 GiB is held back, with 400 MiB only 100 MiB, so the reserve is smaller
    // where there is less memory.
    EXPECT_EQ(ResultsHtmlPage::pageCharactersFor(9 * kGiB),
              8 * kGiB / ResultsHtmlPage::kBytesPerPageCharacter);
    EXPECT_EQ(ResultsHtmlPage::pageCharactersFor(400 << 20),
              (300 << 20) / ResultsHtmlPage::kBytesPerPageCharacter);
}

// A shown page holds at most about a million characters, fewer where memory would run short: a
// hundred thousand log lines would hold the window for ten seconds.
TEST(ResultsHtmlPage, AShownPageStopsAtAboutAMillionCharactersOrWhereMemoryRunsShort)
{
    constexpr qint64 kGiB = qint64(1) << 30;
    // Unknown memory still gets the cap of 1 << 20 here, although pageCharactersFor(-1) sets no
    // limit.
    EXPECT_EQ(ResultsHtmlPage::pageBudget(-1), 1 << 20);
    EXPECT_EQ(ResultsHtmlPage::pageBudget(9 * kGiB), 1 << 20);
    EXPECT_EQ(ResultsHtmlPage::pageBudget(0), 0);
    // Makes sure that 40 MiB really falls below the cap; otherwise the next line would not test
    // the memory limit.
    ASSERT_LT(ResultsHtmlPage::pageCharactersFor(40 << 20), 1 << 20);
    EXPECT_EQ(ResultsHtmlPage::pageBudget(40 << 20), ResultsHtmlPage::pageCharactersFor(40 << 20));

    LineList lines;
    const QString text(90, QLatin1Char('a'));
    for (int i = 0; i < 100000; ++i)
        lines.append(makeLine(i, text));
    const QString shown = ResultsHtmlPage::coloured(ManagedLines(lines), ResultsHtmlPage::pageBudget(-1));
    // The limit does not count the closing tags, hence the slack.
    EXPECT_LE(shown.size(), (1 << 20) + 100);
    // The note brings one line break of its own, which is not a row. A row takes 153 characters
    // with its markup, so about 6850 rows fit.
    const qint64 rows = shown.count(QStringLiteral("<br>")) - 1;
    EXPECT_GT(rows, 4000);
    EXPECT_LT(rows, 100000);
    EXPECT_TRUE(shown.contains(ResultsHtmlPage::truncationNote(rows, 100000)));
}

// One red span encloses all the lines, and markup inside them is escaped as on the coloured page.
TEST(ResultsHtmlPage, PlainPageIsRed)
{
    EXPECT_EQ(ResultsHtmlPage::plain(ManagedLines(LineList{makeLine(0, "a<b"), makeLine(1, "c")})),
              "<html><body><span style='color:red'>a&lt;b<br>c<br></span></body></html>");
}
