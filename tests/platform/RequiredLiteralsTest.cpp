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
