#include "platform/RequiredLiterals.h"

#include <algorithm>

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
        // Options other than (?i) leave the characters as they are; a lookaround is passed over, a
        // quote is its characters. A needle that is not the alternative as typed leads to the engine.
        {"(?m)ERROR", {"ERROR"}, false, false},
        {"ERROR(?=x)", {"ERROR"}, false, false},
        {"\\QERROR\\E", {"ERROR"}, false, false},
        {"ER(?#c)ROR", {"ERROR"}, false, true},
        {"(?x)ER ROR # c", {"ERROR"}, false, false},
        {"(?i)ERROR(?-i)x", {"ERRORx"}, true, false},
        {"a{b|c}", {"a{b", "c}"}, false, true},
        // Characters matched in either case after the start end a run; a setting carries on into
        // the alternatives after it.
        {"took(?i)ms", {"took"}, false, false},
        {"(?i:x)abc", {"abc"}, false, false},
        {"a(?i)b|cd", {}, false, false},
        {"[|]ab|(x|y)z", {"ab", "z"}, false, false},
        // A verb ends the reading ((*ACCEPT) ends a match before the text after it), as does text
        // it cannot read.
        {"ab(*ACCEPT)cd", {}, false, false},
        {"(*UTF)ERROR", {}, false, false},
        {"ERROR\\i", {}, false, false},
        {"ERROR(", {}, false, false},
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
        // A dot may be a character of four bytes, a class too unless it holds ASCII alone; \d, \w
        // and \s are ASCII.
        {"x[a-z].\\d\\w\\s", {{"x", 8}}},
        {"x[^a][\\h][\u00e9][0-9[:alpha:]]", {{"x", 13}}},
        {"x(ab|c\\d{2})?", {{"x", 3}}},
        {"caf\u00e9 \\d", {{"caf\u00e9 ", 1}}},
        // \C takes one byte, but one that may begin a character of four, which is read whole.
        {"\\.\\C", {{".", 4}}},
        {"x\\C{2}y\\C", {{"x", 13}, {"y", 4}}},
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
        {"(?s)ab", {}},
        {"(*UCP)ab", {}},
        {"a|b", {}},
        {"a\\Kb", {}},
        {"a\\zb", {}},
        {"a**", {}},
        {"(ab", {}},
        {"[ab", {}},
        {"ab(?C1)", {}},
        {"ab\\i", {}},
        // Quotes, escapes of characters and comments are characters of a run; groups that only
        // group are read, and \X takes a cluster of characters.
        {"\\Qa\\E", {{"a", 0}}},
        {"a\\x{263a}\\t\\N{U+41}", {{"a\u263a\tA", 0}}},
        {"a(?#c)b", {{"ab", 0}}},
        {"x(?:a|bc)(?<n>d)(?>e)", {{"x", 4}}},
        {"x\\X", {}},
        {"\\Xab", {{"ab", 0}}},
        {"(a)\\1x", {{"x", 0}}},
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
        {"^1\\d", 2},    {"^Jan", 3},       {"^(ab|c.)x?", 6}, {"\u00e9{2}", 4},
        {"^(?:ab)$", 2}, {"^\\d+", -1},     {"(a)\\1", -1},    {"(?i)ab", -1},
        {"a|bc", -1},    {"^a(?=.*b)", -1}, {"^[0-9]{3}", 3},  {"\\Qab\\E", 2},
        {"^a\\b", 1},    {"(*UTF)a", -1},   {"^a\\i", -1},     {"^a\\C", 5},
    };
    for (const auto& [pattern, most] : cases)
        EXPECT_EQ(RequiredLiterals::mostBytes(QString::fromUtf8(pattern)), most) << pattern;
}

TEST(RequiredLiterals, LiteralRunsAndTheLeadingRunAreWhatEveryMatchHolds)
{
    struct Case
    {
        const char* pattern;
        QStringList runs;
        const char* lead; // the run every match begins with
        bool plain;       // the pattern is its text
    };
    const Case cases[] = {
        {"checksum mismatch", {"checksum mismatch"}, "checksum mismatch", true},
        {"a{b}]", {"a{b}]"}, "a{b}]", true},
        {"a.b", {"a", "b"}, "a", false},
        {"ab?c", {"a", "c"}, "a", false},
        {"a\\.b", {"a.b"}, "a.b", false},
        // A quote is its characters, even a bracket or a \E inside a class.
        {"\\Qa.b\\E?c", {"a.", "c"}, "a.", false},
        {"[\\Q]\\E]ab", {"ab"}, "", false},
        {"\\Qab", {"ab"}, "ab", false},
        // Classes with ] first, POSIX names and escapes end a run and are no part of one.
        {"[]x]yz", {"yz"}, "", false},
        {"[^]x]yz", {"yz"}, "", false},
        {"x[[:alpha:]]yz", {"x", "yz"}, "x", false},
        // Escapes of characters are the characters.
        {"\\x{263a}smile", {"\u263asmile"}, "\u263asmile", false},
        {"id\\x3d\\o{61}", {"id=1"}, "id=1", false},
        {"\\cJ", {"\n"}, "\n", false},
        // Comments and settings stand for nothing; a lookaround or a group is passed over.
        {"(?#x)ab(?#y)c", {"abc"}, "abc", false},
        {"(?s)ab", {"ab"}, "ab", false},
        {"(?<=x)ab", {"ab"}, "", false},
        {"ab(?=c)d", {"ab", "d"}, "ab", false},
        {"(?:x|y)ab", {"ab"}, "", false},
        // References, calls and anchors end a run.
        {"(a)\\1bc", {"bc"}, "", false},
        {"(?<n>a)\\k<n>bc(?1)d", {"bc", "d"}, "", false},
        {"^ab$", {"ab"}, "", false},
        // Characters matched in either case are no part of a run.
        {"(?i)ab", {}, "", false},
        {"x(?i)ab", {"x"}, "x", false},
        {"(?i:a)bc", {"bc"}, "", false},
        // Alternation, verbs and what the reading cannot tell give nothing.
        {"cat|dog", {}, "", false},
        {"ab(*COMMIT)cd", {}, "", false},
        {"ab(", {}, "", false},
        {"ab\\i", {}, "", false},
        {"ab[[:<:]]", {}, "", false},
        {"", {}, "", false},
    };
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(RequiredLiterals::of(pattern), c.runs) << c.pattern;
        EXPECT_EQ(RequiredLiterals::leading(pattern), QString::fromUtf8(c.lead)) << c.pattern;
        EXPECT_EQ(RequiredLiterals::isPlainText(pattern), c.plain) << c.pattern;
    }
}

// Before 10.43 {,n} and braces with blanks are text, the pattern's runs hold them; from 10.43 on
// they are repeats, and no run holds a brace.
TEST(RequiredLiterals, BracesAreTextOrARepeatAsTheReleaseReadsThem)
{
    struct Reading
    {
        QStringList runs;
        const char* lead;
        bool plain;
        QList<QByteArray> needles;
        bool exact;
        QList<RequiredLiterals::Ending> endings;
        qint64 most;
    };
    struct Case
    {
        const char* pattern;
        Reading before;
        Reading later;
    };
    const Case cases[] = {
        {"a{,3}b",
         {{"a{,3}b"}, "a{,3}b", true, {"a{,3}b"}, true, {{"a{,3}b", 0}}, 6},
         {{"b"}, "", false, {"b"}, false, {{"b", 0}}, 4}},
        {"x{2, 3}y",
         {{"x{2, 3}y"}, "x{2, 3}y", true, {"x{2, 3}y"}, true, {{"x{2, 3}y", 0}}, 8},
         {{"x", "y"}, "x", false, {"x"}, false, {{"y", 0}}, 4}},
        {"ab{ 2 , 3 }",
         {{"ab{ 2 , 3 }"}, "ab{ 2 , 3 }", true, {"ab{ 2 , 3 }"}, true, {{"ab{ 2 , 3 }", 0}}, 11},
         {{"ab"}, "ab", false, {"ab"}, false, {{"a", 3}}, 4}},
        // Alone the repeat has nothing to repeat: PCRE2 10.43 refuses it.
        {"{,3}",
         {{"{,3}"}, "{,3}", true, {"{,3}"}, true, {{"{,3}", 0}}, 4},
         {{}, "", false, {}, false, {}, -1}},
        {"{ 2 , 3 }",
         {{"{ 2 , 3 }"}, "{ 2 , 3 }", true, {"{ 2 , 3 }"}, true, {{"{ 2 , 3 }", 0}}, 9},
         {{}, "", false, {}, false, {}, -1}},
        // Text in both, and braces that 10.43 may read either way.
        {"a{,}b",
         {{"a{,}b"}, "a{,}b", true, {"a{,}b"}, true, {{"a{,}b", 0}}, 5},
         {{"a{,}b"}, "a{,}b", true, {"a{,}b"}, true, {{"a{,}b", 0}}, 5}},
        {"a{1,2,3}b",
         {{"a{1,2,3}b"}, "a{1,2,3}b", true, {"a{1,2,3}b"}, true, {{"a{1,2,3}b", 0}}, 9},
         {{}, "", false, {}, false, {}, -1}},
    };
    const auto check = [](const char* pattern, PatternTokens::Version version, const Reading& reading) {
        const PatternTokens tokens(QString::fromUtf8(pattern), version);
        const std::string where = std::string(pattern) + " in " + std::to_string(version.minor);
        EXPECT_EQ(RequiredLiterals::of(tokens), reading.runs) << where;
        EXPECT_EQ(RequiredLiterals::leading(tokens), QString::fromUtf8(reading.lead)) << where;
        EXPECT_EQ(RequiredLiterals::isPlainText(tokens), reading.plain) << where;
        const auto prefilter = RequiredLiterals::prefilter(tokens, 16);
        EXPECT_EQ(prefilter ? prefilter->needles : QList<QByteArray>(), reading.needles) << where;
        EXPECT_EQ(prefilter && prefilter->exact, reading.exact) << where;
        const QList<RequiredLiterals::Ending> endings = RequiredLiterals::endings(tokens);
        ASSERT_EQ(endings.size(), reading.endings.size()) << where;
        for (qsizetype k = 0; k < endings.size(); ++k) {
            EXPECT_EQ(endings[k].text, reading.endings[k].text) << where;
            EXPECT_EQ(endings[k].after, reading.endings[k].after) << where;
        }
        EXPECT_EQ(RequiredLiterals::mostBytes(tokens), reading.most) << where;
    };
    for (const Case& c : cases) {
        check(c.pattern, {10, 42}, c.before);
        check(c.pattern, {10, 43}, c.later);
    }
}

namespace {

// Every match PCRE2 finds of the pattern in each subject over a few characters, from each start:
// the matched texts.
QStringList matchesOf(const QString& pattern, const QStringList& alphabet, int longest)
{
    const QByteArray bytes = pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_8* code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()),
                                         PCRE2_SIZE(bytes.size()), PCRE2_UTF, &error, &offset, nullptr);
    if (!code)
        return {QStringLiteral("does not compile")};
    pcre2_match_data_8* data = pcre2_match_data_create_from_pattern_8(code, nullptr);
    QStringList found;
    QStringList subjects{QString()};
    for (int length = 1; length <= longest; ++length) {
        QStringList longer;
        for (const QString& subject : subjects)
            for (const QString& c : alphabet)
                longer.append(subject + c);
        subjects = longer;
        for (const QString& subject : subjects) {
            const QByteArray text = subject.toUtf8();
            for (PCRE2_SIZE start = 0; start <= PCRE2_SIZE(text.size()); ++start)
                if (pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(text.constData()),
                                  PCRE2_SIZE(text.size()), start, PCRE2_ANCHORED, data, nullptr) >= 0) {
                    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_8(data);
                    found.append(QString::fromUtf8(
                        text.mid(qsizetype(ovector[0]), qsizetype(ovector[1] - ovector[0]))));
                }
        }
    }
    pcre2_match_data_free_8(data);
    pcre2_code_free_8(code);
    return found;
}

} // namespace

// A repeat that allows none takes its character out of the run it ends, which may leave no run to
// lead with. Each reading holds for every match PCRE2 finds: it begins with the leading run, holds
// the runs in order and takes no more bytes than the most told.
TEST(RequiredLiterals, TheLeadingRunIsTheTextEveryMatchBeginsWith)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a?", ""},        {"x*\\d", ""},         {"a{0,2}(b)", ""}, {"a{0}", ""},
        {"a{0,1}?", ""},   {"\\x{1F600}?b", ""},  {"a(?#c)?b", ""},  {"\\Qa\\E*bc", ""},
        {"a?bc", ""},      {"ab?", "a"},          {"ab*c", "a"},     {"a+b", "a"},
        {"ab{2}c", "ab"},  {"(?x) a b ? c", "a"}, {"abc", "abc"},    {"\\x{1F600}\\x{1F601}?", "\U0001F600"},
        {"a(?:b)?c", "a"}, {"(a)?b", ""},
    };
    const QStringList alphabet = {"a", "b", "c", "x", "1", "\U0001F600", "\U0001F601"};
    for (const auto& [text, lead] : cases) {
        const QString pattern = QString::fromUtf8(text);
        const QString leading = RequiredLiterals::leading(pattern);
        EXPECT_EQ(leading, QString::fromUtf8(lead)) << text;
        const QStringList runs = RequiredLiterals::of(pattern);
        const qint64 most = RequiredLiterals::mostBytes(pattern);
        const auto prefilter = RequiredLiterals::prefilter(pattern, 16);
        for (const QString& match : matchesOf(pattern, alphabet, 4)) {
            EXPECT_TRUE(match.startsWith(leading)) << text << " " << match.toStdString();
            qsizetype at = 0;
            for (const QString& run : runs) {
                EXPECT_FALSE(run.isEmpty()) << text;
                at = match.indexOf(run, at);
                ASSERT_GE(at, 0) << text << " " << match.toStdString() << " lacks " << run.toStdString();
                at += run.size();
            }
            if (most >= 0) {
                EXPECT_LE(match.toUtf8().size(), most) << text << " " << match.toStdString();
            }
            if (prefilter) {
                EXPECT_TRUE(
                    std::any_of(prefilter->needles.begin(), prefilter->needles.end(),
                                [&](const QByteArray& needle) { return match.toUtf8().contains(needle); }))
                    << text << " " << match.toStdString();
            }
        }
    }
}
