#include "designer/RegexEvaluation.h"
#include "designer/RegexResultTextAreaCanvas.h"
#include "platform/Pcre2Regex.h"

#include <gtest/gtest.h>

namespace {

RegexEvaluation::Options lightOptions()
{
    RegexEvaluation::Options options;
    options.groupColors = RegexResultTextAreaCanvas::kGroupColors;
    return options;
}

// Segments as "{label=text@start-end}" for a group and "text@start-end" for plain text.
QString describe(const QList<RegexMatchMarkerPtr>& marks)
{
    QStringList parts;
    for (const RegexMatchMarkerPtr& mark : marks) {
        const QString where = QStringLiteral("%1@%2-%3")
                                  .arg(mark->matchText())
                                  .arg(mark->matchTextStartPos())
                                  .arg(mark->matchTextEndPos());
        parts.append(mark->isGroup() ? QStringLiteral("{%1=%2}").arg(mark->matchGrpName(), where) : where);
    }
    return parts.join(QLatin1Char(' '));
}

struct Case
{
    const char* pattern;
    const char* example;
    const char* segments;
    bool matched;
};

} // namespace

TEST(RegexEvaluation, CutsTheFirstMatchIntoGroupAndPlainSegments)
{
    const Case cases[] = {
        {R"((\d+)-(\w+))", "12-ab", "{$1=12@0-2} -@2-3 {$2=ab@3-5}", true},
        {"(a)(b)", "ab", "{$1=a@0-1} {$2=b@1-2}", true},
        {"a()b", "ab", "a@0-1 {$1=@1-1} b@1-2", true},
        // The running position moves back to the end of the inner group.
        {"((a)b)", "ab", "{$1=ab@0-2} {$2=a@0-1} b@1-2", true},
        {R"((?'year'\d\d\d\d)-(\d\d))", "2024-05", "{year=2024@0-4} -@4-5 {$2=05@5-7}", true},
        {"(a)", "abc", "{$1=a@0-1}", true},
        {"(a)bc", "abcd", "{$1=a@0-1} bc@1-3", true},
        {"ab", "abc", "ab@0-2", true},
        {"", "abc", "", true},
        // A group that took no part is not drawn and shifts nothing.
        {"(a)|(b)", "b", "{$2=b@0-1}", true},
        // A match that starts later shows the match, with positions in the example text.
        {"(b)", "ab", "{$1=b@1-2}", true},
        {"x(b)c", "axbcd", "x@1-2 {$1=b@2-3} c@3-4", true},
        // A group before the match start (\K) and one after its end (a lookahead).
        {R"((a)\Kb)", "ab", "{$1=a@0-1} b@1-2", true},
        {"a(?=(bc))", "abc", "a@0-1 {$1=bc@1-3}", true},
        // Duplicate names label the group that took part.
        {"(?J)(?<n>a)|(?<n>b)", "b", "{n=b@0-1}", true},
        {"zz", "abc", "", false},
        {"é(x)", "éx", "é@0-1 {$1=x@1-2}", true},
        {R"((\S+) (\S+))", "Привет мир", "{$1=Привет@0-6}  @6-7 {$2=мир@7-10}", true},
        // Positions are QString offsets: a character outside the basic plane counts two.
        {"(😀+)(x)", "😀😀x", "{$1=😀😀@0-4} {$2=x@4-5}", true},
    };
    for (const Case& c : cases) {
        const RegexEvaluation::Result result = RegexEvaluation::evaluate(
            QString::fromUtf8(c.pattern), QString::fromUtf8(c.example), lightOptions());
        EXPECT_EQ(describe(result.marks).toStdString(), std::string(c.segments))
            << c.pattern << " on " << c.example;
        EXPECT_EQ(result.matched, c.matched) << c.pattern;
        EXPECT_EQ(result.errorText, QString()) << c.pattern;
    }
}

TEST(RegexEvaluation, ErrorsComeBackAsTextWithNothingToDraw)
{
    const struct
    {
        QString pattern;
        QString example;
        QString errorText;
    } cases[] = {
        {QStringLiteral("("), QStringLiteral("a"), QStringLiteral("1 --  missing closing parenthesis")},
        {QStringLiteral("*a"), QStringLiteral("a"),
         QStringLiteral("0 --  quantifier does not follow a repeatable item")},
        {QStringLiteral("ab(c"), QStringLiteral("abc"), QStringLiteral("4 --  missing closing parenthesis")},
        // Runaway backtracking stops at the match limit and says so, as a compile error reads, with
        // the offset the compiled pattern left; it is not "no match".
        {QStringLiteral("(a+)+$"), QString(40, QLatin1Char('a')) + QLatin1Char('b'),
         QStringLiteral("0 --  match limit exceeded")},
        {QStringLiteral("\\G(a+)+$"), QString(40, QLatin1Char('a')) + QLatin1Char('b'),
         QStringLiteral("0 --  match limit exceeded")},
    };
    for (const auto& c : cases) {
        const RegexEvaluation::Result result =
            RegexEvaluation::evaluate(c.pattern, c.example, lightOptions());
        EXPECT_EQ(result.errorText, c.errorText) << qPrintable(c.pattern);
        EXPECT_TRUE(result.marks.isEmpty()) << qPrintable(c.pattern);
        EXPECT_FALSE(result.matched) << qPrintable(c.pattern);
    }
}

TEST(RegexEvaluation, AMatchWithinPcre2sOwnMatchLimitIsFoundAsARunFindsIt)
{
    // (a+)+b backtracks some 2^n steps over n letters a before the second branch matches: for
    // these lengths a few million, within PCRE2's default limit that a run's search keeps.
    for (const int letters : {19, 21}) {
        const QString example(letters, QLatin1Char('a'));
        const QString pattern = QStringLiteral("(a+)+b|(a)");
        Pcre2Matcher run(Pcre2Regex::compile(pattern));
        ASSERT_TRUE(run.match(example)) << letters;
        const RegexEvaluation::Result result = RegexEvaluation::evaluate(pattern, example, lightOptions());
        EXPECT_EQ(result.errorText, QString()) << letters;
        EXPECT_TRUE(result.matched) << letters;
    }
}

TEST(RegexEvaluation, APatternCheapAtEachStartButCostlyOverALongExampleStopsAndSaysSo)
{
    // \w*\d reads to the end of a long word from every start, each start well within PCRE2's match
    // limit: a megabyte of long words took minutes. The designer stops and shows the limit message.
    const QString example = (QString(40000, QLatin1Char('a')) + QLatin1Char('\n')).repeated(25);
    const RegexEvaluation::Result result =
        RegexEvaluation::evaluate(QStringLiteral("\\w*\\d"), example, lightOptions());
    EXPECT_EQ(result.errorText, QStringLiteral("0 --  match limit exceeded"));
    EXPECT_FALSE(result.matched);
    EXPECT_TRUE(result.marks.isEmpty());
}

TEST(RegexEvaluation, TheExampleIsMatchedOnceAndAMatchErrorAnywhereEndsTheEvaluation)
{
    // PCRE2 gives up on (a+)+$ over forty letters a and a b at its match limit. The pattern is
    // matched once against the whole example: a line it fails on before the first match ends the
    // evaluation with nothing drawn, whatever the other lines hold; a match found before reaching
    // such a line is shown as it is.
    const QString runaway = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    const QString limit = QStringLiteral("0 --  match limit exceeded");
    const struct
    {
        QString example;
        QString errorText;
        qsizetype start;
    } cases[] = {
        {runaway, limit, -1},
        {runaway + QStringLiteral("\nx=7\n") + runaway + QStringLiteral("\nx=8"), limit, -1},
        {QStringLiteral("no\n") + runaway + QStringLiteral("\n") + runaway, limit, -1},
        {QStringLiteral("x=7\n") + runaway, QString(), 0},
        {QStringLiteral("x=\n7"), QString(), 0},
    };
    for (const auto& c : cases) {
        const RegexEvaluation::Result result =
            RegexEvaluation::evaluate(QStringLiteral("(a+)+$|x=\\s*(\\d)"), c.example, lightOptions());
        EXPECT_EQ(result.errorText, c.errorText) << qPrintable(c.example);
        EXPECT_EQ(result.matched, c.start >= 0) << qPrintable(c.example);
        if (c.start < 0) {
            EXPECT_TRUE(result.marks.isEmpty()) << qPrintable(c.example);
            continue;
        }
        ASSERT_FALSE(result.marks.isEmpty());
        EXPECT_EQ(result.marks.front()->matchTextStartPos(), c.start) << qPrintable(c.example);
    }
}

TEST(RegexEvaluation, ALongExampleFindsTheSameFirstMatchAsOneSearch)
{
    const QString letters(1 << 20, QLatin1Char('a'));
    const QString smiles = QStringLiteral("\U0001F600").repeated(300000);
    const struct
    {
        QString pattern;
        QString example;
        qsizetype start;
        qsizetype end;
    } cases[] = {
        {QStringLiteral("\\d"), letters + QStringLiteral("7"), letters.size(), letters.size() + 1},
        {QStringLiteral("(?<=a)7b"), letters + QStringLiteral("7b"), letters.size(), letters.size() + 2},
        {QStringLiteral("a\\d"), letters + QStringLiteral("7"), letters.size() - 1, letters.size() + 1},
        // A start never falls inside a surrogate pair.
        {QStringLiteral(".x"), smiles + QStringLiteral("x"), smiles.size() - 2, smiles.size() + 1},
        {QStringLiteral("^a"), QStringLiteral("b") + letters, -1, -1},
        {QStringLiteral("(?m)^b"), letters + QStringLiteral("\nb"), letters.size() + 1, letters.size() + 2},
        {QStringLiteral("\\Ga"), letters, 0, 1},
        {QStringLiteral("a(*COMMIT)b|a7"), letters + QStringLiteral("7"), -1, -1},
    };
    for (const auto& c : cases) {
        const RegexEvaluation::Result result =
            RegexEvaluation::evaluate(c.pattern, c.example, lightOptions());
        EXPECT_TRUE(result.errorText.isEmpty())
            << qPrintable(c.pattern) << " " << qPrintable(result.errorText);
        EXPECT_EQ(result.matched, c.start >= 0) << qPrintable(c.pattern);
        if (!result.matched || result.marks.isEmpty())
            continue;
        EXPECT_EQ(result.marks.first()->matchTextStartPos(), c.start) << qPrintable(c.pattern);
        EXPECT_EQ(result.marks.last()->matchTextEndPos(), c.end) << qPrintable(c.pattern);
    }
}

TEST(RegexEvaluation, CompilesWithTheOptionsOfEveryInMemorySearch)
{
    const RegexEvaluation::Result result =
        RegexEvaluation::evaluate(QStringLiteral("(A)"), QStringLiteral("a"), lightOptions());
    ASSERT_TRUE(result.regex);
    uint32_t options = 0;
    pcre2_pattern_info_16(result.regex->code(), PCRE2_INFO_ARGOPTIONS, &options);
    // The offset limit, which lets a long example be matched in runs of starts, changes no result.
    EXPECT_EQ(options, Pcre2Regex::kBaseOptions | PCRE2_USE_OFFSET_LIMIT);
    // Case-sensitive, as a run would be.
    EXPECT_FALSE(result.matched);
}

TEST(RegexEvaluation, GroupsTakeTheTenColoursInTurnAndPlainTextFollowsTheAppearance)
{
    QString pattern;
    QString example;
    for (int i = 0; i < 12; ++i) {
        pattern += QStringLiteral("(.)-");
        example += QStringLiteral("x-");
    }
    RegexEvaluation::Options options = lightOptions();
    RegexEvaluation::Result result = RegexEvaluation::evaluate(pattern, example, options);
    ASSERT_EQ(result.marks.size(), 24);
    EXPECT_EQ(result.marks[0]->matchGroupColor(), Color(0xFF, 0x00, 0x00));
    EXPECT_EQ(result.marks[2]->matchGroupColor(), Color(0x00, 0x00, 0xFF));
    EXPECT_EQ(result.marks[18]->matchGroupColor(), Color(0xFF, 0x00, 0xFF)); // group 10
    EXPECT_EQ(result.marks[20]->matchGroupColor(), Color(0xFF, 0x00, 0x00)); // group 11
    EXPECT_EQ(result.marks[22]->matchGroupColor(), Color(0x00, 0x00, 0xFF)); // group 12
    EXPECT_EQ(result.marks[1]->matchGroupColor(), Color(0x00, 0x00, 0x00));
    EXPECT_EQ(result.marks[1]->matchGroupNum(), -1);

    options.darkAppearance = true;
    result = RegexEvaluation::evaluate(pattern, example, options);
    EXPECT_EQ(result.marks[1]->matchGroupColor(), Color(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(result.marks[0]->matchGroupColor(), Color(0xFF, 0x00, 0x00));
}
