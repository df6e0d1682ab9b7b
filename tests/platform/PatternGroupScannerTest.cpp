/*
 * Checks where PatternGroupScanner places the capture groups of a pattern and which numbers it
 * gives them. The patterns are compiled with Pcre2Regex first, and its capture count goes into the
 * scan, which gives an empty list when its own count differs. The spans found are written as one
 * string and compared with the expected one.
 */
#include "platform/PatternGroupScanner.h"
#include "platform/Pcre2Regex.h"

#include <gtest/gtest.h>

namespace {

// Writes each span as number:start-end, with the end just past the closing parenthesis: (a)(b)
// gives 1:0-3 2:3-6.
QString describe(const QList<PatternGroupScanner::GroupSpan>& spans)
{
    QStringList parts;
    for (const auto& span : spans)
        parts.append(QStringLiteral("%1:%2-%3").arg(span.number).arg(span.start).arg(span.end));
    return parts.join(QLatin1Char(' '));
}

} // namespace

TEST(PatternGroupScanner, FindsEachCaptureGroupWithPcreNumbering)
{
    // Groups are listed in text order, so a number may come twice: in (?|(a)|(bc))(d) both
    // alternatives are group 1 and (d) is 2. Parentheses that are escaped, quoted, in a class or
    // in a comment open nothing, and under (?n) a plain pair does not capture.
    const struct
    {
        const char* pattern;
        const char* spans;
    } cases[] = {
        {"(a)(b)", "1:0-3 2:3-6"},
        {"((a)b)", "1:0-6 2:1-4"},
        {"(?:a)(b)(?>c)(?=d)(?!e)(?<=f)(?<!g)", "1:5-8"},
        {R"(\((a)\))", "1:2-5"},
        {"[(](a)", "1:3-6"},
        {"[]()](a)", "1:5-8"},
        {"[^]a(](b)", "1:6-9"},
        {"[[:alpha:](](x)", "1:12-15"},
        {R"([\]()](y))", "1:6-9"},
        {R"((?<y>\d+)-(?'m'\d+)-(?P<d>\d+))", "1:0-9 2:10-19 3:20-30"},
        {"(?|(a)|(bc))(d)", "1:3-6 1:7-11 2:12-15"},
        {"(x)?(?(1)a|b)", "1:0-3"},
        {"(?(?=(a))a|b)", "1:5-8"},
        {"(?=(a))", "1:3-6"},
        {R"(\Q(a)\E(b))", "1:7-10"},
        {R"(\c((a))", "1:3-6"},
        {"(?x) ( a ) # (not a group)\n (b)", "1:5-10 2:28-31"},
        {"(*UTF)(a)", "1:6-9"},
        {"(*pla:(a))", "1:6-9"},
        {"(?#(not)(a)", "1:8-11"},
        {"(?n)(a)(?<b>c)", "1:7-14"},
        {"(?i:(a))(?-i)(b)", "1:4-7 2:13-16"},
        {"(a)(?1)(?&n)(?P=n)(?<n>b)", "1:0-3 2:18-25"},
        // A setting ends with the group it is made in or opens.
        {"((?x)a)#(b)", "1:0-7 2:8-11"},
        {"(?x:(a))#(b)", "1:4-7 2:9-12"},
        {"((?n)a)(b)", "1:0-7 2:7-10"},
        {"(?x)((?-x)q)#(a)\n(?-x)((?x)z)#(b)\n", "1:4-12 2:22-29 3:30-33"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const auto regex = Pcre2Regex::compile(pattern);
        EXPECT_EQ(describe(PatternGroupScanner::scan(pattern, regex->captureCount())).toStdString(),
                  std::string(c.spans))
            << c.pattern;
    }
}

TEST(PatternGroupScanner, GivesNothingWhenItCannotFollowThePattern)
{
    EXPECT_TRUE(PatternGroupScanner::scan(QStringLiteral("(a")).isEmpty());
    EXPECT_TRUE(PatternGroupScanner::scan(QStringLiteral("a)")).isEmpty());
    // Two groups stand in the text but three are claimed, so nothing is given; -1 claims no count,
    // and both come back.
    EXPECT_TRUE(PatternGroupScanner::scan(QStringLiteral("(a)(b)"), 3).isEmpty());
    EXPECT_EQ(PatternGroupScanner::scan(QStringLiteral("(a)(b)"), -1).size(), 2);
}

TEST(PatternGroupScanner, InTextOrderFollowsOnlyPatternsNumberedByTheirParentheses)
{
    using Numbering = PatternGroupScanner::Numbering;
    // Patterns with a branch reset, or with x or n among their options, are not followed, even
    // (?-x:(a)), which just turns x off.
    const struct
    {
        const char* pattern;
        bool followed;
    } cases[] = {
        {"(a)(?<n>b)", true},          {"(?i)(a)", true},         {"(?|(a)|(b))", false},
        {"(?x) ( a ) # (b)\n", false}, {"(?n)(a)(?<b>c)", false}, {"(?-x:(a))", false},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const int count = Pcre2Regex::compile(pattern)->captureCount();
        // The same pattern must succeed with Numbering::Any, so that an empty list below comes
        // from the stricter numbering and not from a failed scan.
        EXPECT_FALSE(PatternGroupScanner::scan(pattern, count, Numbering::Any).isEmpty()) << c.pattern;
        EXPECT_EQ(!PatternGroupScanner::scan(pattern, count, Numbering::TextOrder).isEmpty(), c.followed)
            << c.pattern;
    }
}
