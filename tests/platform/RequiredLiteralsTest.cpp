#include "platform/RequiredLiterals.h"

#include <gtest/gtest.h>

TEST(RequiredLiterals, APrefilterIsOneRequiredNeedlePerAlternativeOrNone)
{
    struct Case
    {
        const char* pattern;
        QList<QByteArray> needles; // empty: no prefilter
        bool caseless;
        bool exact;
    };
    const Case cases[] = {
        {"ERROR", {"ERROR"}, false, true},
        {"id=0xffff", {"id=0xffff"}, false, true},
        {"timeout|handshake|drained", {"timeout", "handshake", "drained"}, false, true},
        {"(?i)error", {"error"}, true, true},
        {"(?i)error|warn", {"error", "warn"}, true, true},
        {"took=\\d{4}ms", {"took="}, false, false},
        {"(\\d+\\.\\d+\\.\\d+\\.\\d+).*?(\\d+)ms", {"ms"}, false, false},
        {"(DEBUG|WARN) \\[T(\\d+)\\]", {" [T"}, false, false},
        {"ERROR (\\d+)|WARN", {"ERROR ", "WARN"}, false, false},
        {"a\\.b", {"a.b"}, false, false},
        // An empty alternative, or one without literal text, matches without any needle.
        {"ERROR|", {}, false, false},
        {"|ERROR", {}, false, false},
        {"ERROR|\\d+", {}, false, false},
        {"^\\d", {}, false, false},
        {"[a-z]+", {}, false, false},
        // Bars inside groups, classes and escapes are no top-level alternation.
        {"x(a|b)y", {"x"}, false, false},
        {"[|]ab", {"ab"}, false, false},
        {"a\\|b", {"a|b"}, false, false},
        // Options other than a leading (?i), lookarounds and quotes are beyond this reading.
        {"(?m)ERROR", {}, false, false},
        {"ERROR(?=x)", {}, false, false},
        {"\\QERROR\\E", {}, false, false},
        {"(?i)ERROR(?-i)x", {}, false, false},
        // Under (?i) PCRE2 matches k and s with a third character each.
        {"(?i)disk", {}, false, false},
        {"(?i)ok\\d", {}, false, false},
        {"(?i)caf\u00e9", {}, false, false},
        // A plain needle is a match only where it cannot hold a line end or a character beyond ASCII.
        {"caf\u00e9", {"caf\u00e9"}, false, false},
        {"a?", {}, false, false},
        {"ab?c", {"a"}, false, false},
    };
    for (const Case& c : cases) {
        const auto prefilter = RequiredLiterals::prefilter(QString::fromUtf8(c.pattern), 16);
        if (c.needles.isEmpty()) {
            EXPECT_FALSE(prefilter) << c.pattern;
            continue;
        }
        ASSERT_TRUE(prefilter) << c.pattern;
        EXPECT_EQ(prefilter->needles, c.needles) << c.pattern;
        EXPECT_EQ(prefilter->caseless, c.caseless) << c.pattern;
        EXPECT_EQ(prefilter->exact, c.exact) << c.pattern;
    }
    EXPECT_FALSE(RequiredLiterals::prefilter(QStringLiteral("a|b|c"), 2));
}

TEST(RequiredLiterals, EndingsAreTheLastRunsAndTheMostBytesAMatchGoesOnPastEach)
{
    struct Case
    {
        const char* pattern;
        QList<RequiredLiterals::Ending> endings; // empty: none
    };
    const Case cases[] = {
        {"took=\\d{4}ms", {{"took=", 6}, {"ms", 0}}},
        {"(\\d+\\.\\d+\\.\\d+\\.\\d+) .*\" (\\d{3}) ", {{"\" ", 4}, {" ", 0}}},
        {"(\\d+).*?(\\d+)ms", {{"ms", 0}}},
        // Escaped characters stand for themselves; a repeated one is no part of a run.
        {"(DEBUG|WARN) \\[T(\\d+)\\]", {{"]", 0}}},
        {"ab?c", {{"a", 2}, {"c", 0}}},
        {"ab{2,3}", {{"a", 3}}},
        {"ab{2}", {{"a", 2}}},
        // A class or a dot may be a character of four bytes; \d, \w and \s are ASCII.
        {"x[a-z].\\d\\w\\s", {{"x", 11}}},
        {"x(ab|c\\d{2})?", {{"x", 3}}},
        {"caf\u00e9 \\d", {{"caf\u00e9 ", 1}}},
        // Only the last three, counted from the end.
        {"a.b.c.d.", {{"b", 14}, {"c", 9}, {"d", 4}}},
        // No bound past the last run: none.
        {"ERROR.*", {}},
        {"ms\\d+", {}},
        {"(a)\\1", {}},
        {"\\d+", {}},
        // What looks past the match, changes what the rest means or is beyond this reading: none.
        {"ERROR$", {}},
        {"ab\\b", {}},
        {"a(?=b)", {}},
        {"(?i)ab", {}},
        {"(*UCP)ab", {}},
        {"a|b", {}},
        {"\\Qa\\E", {}},
        {"a{,3}b", {}},
        {"a**", {}},
        {"(ab", {}},
        {"[ab", {}},
    };
    for (const Case& c : cases) {
        const QList<RequiredLiterals::Ending> endings =
            RequiredLiterals::endings(QString::fromUtf8(c.pattern));
        ASSERT_EQ(endings.size(), c.endings.size()) << c.pattern;
        for (qsizetype k = 0; k < endings.size(); ++k) {
            EXPECT_EQ(endings[k].text, c.endings[k].text) << c.pattern;
            EXPECT_EQ(endings[k].after, c.endings[k].after) << c.pattern;
        }
    }
}

TEST(RequiredLiterals, MostBytesIsTheLongestMatchInUtf8OrNone)
{
    const std::pair<const char*, qint64> cases[] = {
        {"^1\\d", 2},  {"^Jan", 3},    {"^(ab|c.)x?", 6}, {"\u00e9{2}", 4},
        {"^\\d+", -1}, {"(a)\\1", -1}, {"(?i)ab", -1},    {"a|bc", -1},
    };
    for (const auto& [pattern, most] : cases)
        EXPECT_EQ(RequiredLiterals::mostBytes(QString::fromUtf8(pattern)), most) << pattern;
}
