#include "results/ResultsHtmlPage.h"

#include "results/ResultFixtures.h"

#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

QString page(const LineList& lines)
{
    return ResultsHtmlPage::coloured(ManagedLines(lines));
}

QString span(const QString& back, const QString& fore, const QString& text)
{
    return QStringLiteral("<span style=background-color:%1;color:%2;>%3</span>").arg(back, fore, text);
}

const QString kWhite = QStringLiteral("#FFFFFF");
const QString kBlack = QStringLiteral("#000000");

} // namespace

TEST(ResultsHtmlPage, PagesOfLines)
{
    auto both = makeLine(0, QStringLiteral("abcdef"));
    colour(*both, 2, 3, kBack, kYellow);
    colour(*both, 2, 3, kFore, kRed);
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

TEST(ResultsHtmlPage, LongLinesAreNotWrappedAndHugePagesEndWithANote)
{
    const QString longText(500, QLatin1Char('w'));
    EXPECT_EQ(page({makeLine(0, longText)}),
              "<html><body>" + span(kWhite, kBlack, longText) + "<br></body></html>");
    LineList many;
    for (int i = 0; i < 10; ++i)
        many.append(makeLine(i, QStringLiteral("line %1").arg(i)));
    const QString limited = ResultsHtmlPage::coloured(ManagedLines(many), 4);
    EXPECT_EQ(limited.count(QStringLiteral("<br>")), 5);
    EXPECT_TRUE(limited.contains(ResultsHtmlPage::truncationNote(4, 10)));
    EXPECT_FALSE(limited.contains(QStringLiteral("line 4")));
    const QString byCharacters = ResultsHtmlPage::coloured(ManagedLines(many), 100, 13);
    EXPECT_TRUE(byCharacters.contains(ResultsHtmlPage::truncationNote(2, 10)));
}

TEST(ResultsHtmlPage, PlainPageIsRed)
{
    EXPECT_EQ(ResultsHtmlPage::plain(ManagedLines(LineList{makeLine(0, "a<b"), makeLine(1, "c")})),
              "<html><body><span style='color:red'>a&lt;b<br>c<br></span></body></html>");
}
