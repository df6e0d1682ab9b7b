#include "platform/Pcre2Regex.h"

#include "platform/PatternTokens.h"
#include "platform/Pcre2Bytes.h"
#include "platform/Pcre2Plan.h"

#include <gtest/gtest.h>

TEST(Pcre2Regex, CompileErrorCarriesMessageAndOffset)
{
    try {
        Pcre2Regex::compile(QStringLiteral("ab(c"));
        FAIL() << "a pattern with an open group compiled";
    } catch (const RegexException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing closing parenthesis")));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("at offset 4")));
    }
}

TEST(Pcre2Regex, GroupsAreQStringIndicesAndUnsetGroupsAreDetected)
{
    auto regex = Pcre2Regex::compile(QStringLiteral("é(x)|(?<tail>y)"), 0, true);
    Pcre2Matcher matcher(regex);
    const QString subject = QStringLiteral("aéx");
    ASSERT_TRUE(matcher.match(subject));
    EXPECT_EQ(matcher.start(1), 2);
    EXPECT_EQ(matcher.text(subject, 1), QStringLiteral("x"));
    EXPECT_FALSE(matcher.isSet(2));
    EXPECT_EQ(matcher.start(2), -1);
    EXPECT_EQ(regex->groupNumber(QStringLiteral("tail")), 2);
    const MatchGroups groups = matcher.groups();
    EXPECT_FALSE(groups.isSet(2));
    EXPECT_EQ(groups.text(subject, 0), QStringLiteral("éx"));
}

// PCRE2 10.42's JIT misses the matches of a lazy repeat that ends an atomic group; a match with
// the JIT finds what the interpreter finds.
TEST(Pcre2Regex, ALazyRepeatThatEndsAnAtomicGroupMissesNoMatchWithTheJit)
{
    struct Case
    {
        const char* pattern;
        const char* subject;
        qsizetype start;
    };
    const Case cases[] = {
        {"(?>x+?)y", "xxy", 1},
        {"(?>\\w+?):", "00:21", 1},
        {"(?>x+?|z)y", "axxy", 2},
        {"(?>(x{2,}?))y", "xxxxy", 2},
        {"(?>(x+?))y", "xxy", 1},
        {"(?>(?:x+?|q))y", "axxy", 2},
        {"(*sr:x+?)y", "xxy", 0},
        // Started earlier, the JIT backtracked into the group's later branch.
        {"(?>.+|a)x", "aax", -1},
        {"(?>\\w++|a)x", "1ax", -1},
        {"(?>x+?)y", "xx", -1},
        {"(?>x+?\\Q\\E)y", "xxy", 1},
        // A verb turns PCRE2's start optimisation back on, where the JIT misses the match.
        {"(?>x+?)y(*MARK:m)", "xxy", 1},
        {"(?>(x+?))y(*MARK:m)", "xxy", 1},
        {"(?>x+?)y|(*FAIL)", "xxy", 1},
        {"(?>x+?)y(*ACCEPT)", "xxy", 1},
    };
    for (const Case& c : cases) {
        for (const bool jit : {false, true}) {
            Pcre2Matcher matcher(Pcre2Regex::compile(QString::fromUtf8(c.pattern), 0, jit));
            const bool found = matcher.match(QString::fromUtf8(c.subject));
            EXPECT_EQ(found ? matcher.start(0) : -1, c.start) << c.pattern << " jit " << jit;
        }
    }
}

TEST(Pcre2Regex, APossessiveStarOfAGroupKeepsNoCaptureOfAnEarlierStartWithTheJit)
{
    struct Case
    {
        const char* pattern;
        const char* subject;
        qsizetype start;
        qsizetype group;
    };
    const Case cases[] = {
        {"(\\d)*+s", "8 s", 2, -1},   {"(d\\d )*+s", "d8 xs", 4, -1}, {"(d)*+x\\1", "d xd", -1, -1},
        {"(d)*+s", "dds", 0, 1},      {"(?x) (d) *+ s", "d s", 2, -1},
    };
    for (const Case& c : cases) {
        for (const bool jit : {false, true}) {
            Pcre2Matcher matcher(Pcre2Regex::compile(QString::fromUtf8(c.pattern), 0, jit));
            const bool found = matcher.match(QString::fromUtf8(c.subject));
            EXPECT_EQ(found ? matcher.start(0) : -1, c.start) << c.pattern << " jit " << jit;
            EXPECT_EQ(found ? matcher.start(1) : -1, c.group) << c.pattern << " jit " << jit;
        }
    }
    // The JIT's text: the repeat of a group that holds the capturing group alone.
    const std::pair<const char*, const char*> written[] = {
        {"(\\d)*+s", "(?:(\\d))*+s"},
        {"(?x)(d) *+ \\1", "(?x)(?:(d) )*+ \\1"},
        {"((d)*+e){0,}+", "(?:((?:(d))*+e)){0,}+"},
        {"(?:d)*+(d)++(d)?+(d){0,2}+", "(?:d)*+(d)++(d)?+(d){0,2}+"},
    };
    for (const auto& [pattern, jitText] : written)
        EXPECT_EQ(Pcre2Plan::writtenForJit(PatternTokens(QString::fromUtf8(pattern)), Pcre2Plan::Width::Text),
                  QString::fromUtf8(jitText))
            << pattern;
}

namespace {

size_t compiledSize(const pcre2_code_16* code)
{
    size_t size = 0;
    pcre2_pattern_info_16(code, PCRE2_INFO_SIZE, &size);
    return size;
}

size_t compiledSize(const pcre2_code_8* code)
{
    size_t size = 0;
    pcre2_pattern_info_8(code, PCRE2_INFO_SIZE, &size);
    return size;
}

} // namespace

// Only the JIT runs the text the plan writes for it. Where the JIT has no code of that text, as
// where the text nests one group too deep for PCRE2 or the JIT has no room for the groups, the
// interpreter runs the pattern as typed, on both widths: not the JIT the typed pattern, which it
// misreads, nor the interpreter the text written for the JIT.
TEST(Pcre2Regex, OnlyTheJitRunsThePatternWrittenForIt)
{
    struct Case
    {
        const char* name;
        QString pattern;
        const char* subject;
        qsizetype start; // -1: no match
        bool jitted;
    };
    const QString starred = QStringLiteral("(d)*+x\\1");
    const Case cases[] = {
        {"the JIT's text", starred, "d xd", -1, true},
        {"nested as deep as PCRE2 allows",
         QStringLiteral("(?:").repeated(249) + starred + QStringLiteral(")").repeated(249), "d xd", -1,
         false},
        {"more groups than the JIT has room for",
         QStringLiteral("(\\d)*+s") + QStringLiteral("(a)?").repeated(5000), "8 s", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = Pcre2Regex::compile(c.pattern, 0, true);
        EXPECT_EQ(text->isJitCompiled(), c.jitted);
        Pcre2Matcher matcher(text);
        const bool found = matcher.match(QString::fromLatin1(c.subject));
        EXPECT_EQ(found ? matcher.start(0) : -1, c.start);
        EXPECT_FALSE(found && matcher.isSet(1)) << "no group of an earlier start";

        const auto bytes = Pcre2Bytes::compile(c.pattern, 0, true);
        EXPECT_EQ(bytes->isJitCompiled(), c.jitted);
        Pcre2BytesMatcher scan(bytes);
        const QByteArray subject(c.subject);
        const bool scanned = scan.match(subject.constData(), size_t(subject.size()));
        EXPECT_EQ(scanned ? qsizetype(scan.matchStart()) : -1, c.start);
        if (c.jitted)
            continue;
        EXPECT_EQ(compiledSize(text->code()), compiledSize(Pcre2Regex::compile(c.pattern, 0, false)->code()))
            << "the interpreter runs the pattern as typed";
        EXPECT_EQ(compiledSize(bytes->code()), compiledSize(Pcre2Bytes::compile(c.pattern, 0, false)->code()))
            << "the interpreter runs the pattern as typed";
    }
}

// A replacement names groups by PCRE2's syntax with no substitution options: a group the pattern
// does not have, or one that took no part in the match, fails with PCRE2's message. An output longer
// than the room first given is made whole.
TEST(Pcre2Regex, SubstituteReportsAMissingOrUnsetGroup)
{
    struct Case
    {
        const char* pattern;
        const char* subject;
        const char* replacement;
        bool global;
        QString result; // empty: fails
        const char* message;
    };
    const Case cases[] = {
        {"(\\d+)", "a12b34", "<$1>", true, QStringLiteral("a<12>b<34>"), ""},
        {"(\\d+)", "a12b34", "<$1>", false, QStringLiteral("a<12>b34"), ""},
        {"(disk)|(net)", "disk", "[$1]", false, QStringLiteral("[disk]"), ""},
        {"(\\d+)", "a12b34", "<${1}$$>", false, QStringLiteral("a<12$>b34"), ""},
        {"(\\d+)", "a12b34", "<$7>", false, {}, "unknown substring"},
        {"(disk)|(net)", "net", "[$1]", false, {}, "requested value is not set"},
        {"(disk)|(?<n>net)", "disk", "[$2${n}]", false, {}, "requested value is not set"},
        {"(a)?(\\d+)", "12", "$1$2", false, {}, "requested value is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " on " << c.subject << " with " << c.replacement);
        const auto regex = Pcre2Regex::compile(QString::fromUtf8(c.pattern), 0, true);
        try {
            EXPECT_EQ(
                regex->substitute(QString::fromUtf8(c.subject), QString::fromUtf8(c.replacement), c.global),
                c.result);
            EXPECT_FALSE(c.result.isEmpty()) << "no error";
        } catch (const RegexException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // Three times the group is longer than the subject and the replacement with room to spare.
    const QString number(300, QLatin1Char('7'));
    const auto digits = Pcre2Regex::compile(QStringLiteral("(\\d+)"));
    EXPECT_EQ(digits->substitute(QStringLiteral("a") + number, QStringLiteral("$1$1$1")),
              QStringLiteral("a") + number.repeated(3));
}

TEST(Pcre2Regex, CompileErrorKeepsPcreMessageAndOffsetApart)
{
    try {
        Pcre2Regex::compile(QStringLiteral("ab(c"));
        FAIL() << "a pattern with an open group compiled";
    } catch (const Pcre2CompileError& e) {
        EXPECT_EQ(e.errorOffset(), 4);
        EXPECT_EQ(e.pcreMessage(), QStringLiteral("missing closing parenthesis"));
    }
    // The offset counts QString units, also past characters outside ASCII.
    try {
        Pcre2Regex::compile(QStringLiteral("éé*+?"));
        FAIL() << "a quantifier after a quantifier compiled";
    } catch (const Pcre2CompileError& e) {
        EXPECT_EQ(e.errorOffset(), 4);
    }
}

TEST(Pcre2Regex, MatchLimitTurnsRunawayBacktrackingIntoAnError)
{
    auto regex = Pcre2Regex::compile(QStringLiteral("(a+)+$"));
    const QString subject = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    Pcre2Matcher matcher(regex);
    matcher.setMatchLimit(100000);
    try {
        matcher.match(subject);
        FAIL() << "a runaway match ended within the limit";
    } catch (const RegexException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("match limit exceeded"));
    }
    // The limit does not touch matches that fit within it.
    EXPECT_TRUE(matcher.match(QStringLiteral("aaa")));
    EXPECT_FALSE(matcher.match(QStringLiteral("b")));
}

TEST(Pcre2Regex, NullTextsAreEmptyTexts)
{
    // QString() carries no data pointer; it must read as "" for the pattern and for the subject.
    const auto regex = Pcre2Regex::compile(QString(), 0, true);
    Pcre2Matcher matcher(regex);
    EXPECT_TRUE(matcher.match(QString()));
    EXPECT_TRUE(matcher.match(QStringLiteral("text")));
    Pcre2Matcher literal(Pcre2Regex::compile(QStringLiteral("^$")));
    EXPECT_TRUE(literal.match(QString()));
}

TEST(Pcre2Regex, ALineTheFileScanMatchesMatchesInItsTextToo)
{
    // A repeated group takes JIT stack for each repeat; PCRE2's own stack gives out near 1000.
    struct Case
    {
        const char* pattern;
        qsizetype repeats;
    };
    const Case cases[] = {{"(a|b)*x", 1024}, {"(a|b)*x", 20000}, {"(?:a|b)*x", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " over " << c.repeats);
        const QString pattern = QString::fromLatin1(c.pattern);
        const QByteArray line = QByteArray(c.repeats, 'a') + 'x';
        Pcre2BytesMatcher scan(Pcre2Bytes::compile(pattern));
        ASSERT_TRUE(scan.match(line.constData(), size_t(line.size())));

        const QString text = QString::fromLatin1(line);
        Pcre2Matcher matcher(Pcre2Regex::compile(pattern, 0, true));
        ASSERT_TRUE(matcher.match(text));
        EXPECT_EQ(matcher.start(0), qsizetype(scan.matchStart()));
        EXPECT_EQ(matcher.end(0), qsizetype(scan.matchEnd()));
        EXPECT_EQ(matcher.regex().substitute(text, QStringLiteral("<$0>")).size(), text.size() + 2);
    }
}

TEST(Pcre2Regex, ARepeatGivesBackACharacterItSharesWithTheItemAfterIt)
{
    // Each item may take the character the next one needs: a non-breaking space is \S and \h, a
    // vertical tab or a line separator is . and \R. Both widths, with and without the JIT.
    struct Case
    {
        const char* pattern;
        QString subject;
        qsizetype end;
    };
    const Case cases[] = {
        {R"(\S+\h)", QStringLiteral("ab\u00A0c"), 3}, {R"((\S+)\v)", QStringLiteral("ab\u2028"), 3},
        {R"(\S+\R)", QStringLiteral("ab\u0085"), 3},  {R"(.+\R)", QStringLiteral("ab\u000B"), 3},
        {R"(\N+\R)", QStringLiteral("ab\u2029"), 3},  {R"(x\\\S+\h)", QStringLiteral("x\\a\u00A0"), 4},
    };
    for (const Case& c : cases)
        for (const bool jit : {false, true}) {
            const QString pattern = QString::fromUtf8(c.pattern);
            Pcre2Matcher text(Pcre2Regex::compile(pattern, 0, jit));
            ASSERT_TRUE(text.match(c.subject)) << c.pattern << " jit " << jit;
            EXPECT_EQ(text.start(0), 0) << c.pattern;
            EXPECT_EQ(text.end(0), c.end) << c.pattern << " jit " << jit;

            const QByteArray bytes = c.subject.toUtf8();
            Pcre2BytesMatcher file(Pcre2Bytes::compile(pattern, 0, jit));
            ASSERT_TRUE(file.match(bytes.constData(), size_t(bytes.size()))) << c.pattern << " jit " << jit;
            EXPECT_EQ(file.matchEnd(), size_t(c.subject.left(c.end).toUtf8().size())) << c.pattern;
        }
    // Patterns without those escapes keep PCRE2's shortcut; one this reading cannot tell does not.
    const std::pair<const char*, uint32_t> options[] = {
        {R"(\S+\s(\d+)\\h)", 0u},
        {R"(\S+\Q\h\E)", 0u},
        {R"(\S+(?#\h))", 0u},
        {R"(\S+\h)", PCRE2_NO_AUTO_POSSESS},
        {R"(\S+[\v])", PCRE2_NO_AUTO_POSSESS},
        {R"(\S+\R)", PCRE2_NO_AUTO_POSSESS},
        {R"(\S+[\g])", PCRE2_NO_AUTO_POSSESS},
    };
    for (const auto& [pattern, expected] : options)
        EXPECT_EQ(Pcre2Plan::noAutoPossess(PatternTokens(QString::fromUtf8(pattern))), expected) << pattern;
}

namespace {

// Every match of a pattern in a text, each search from the end of the last match (one unit on
// after an empty one).
std::vector<std::pair<qsizetype, qsizetype>> allMatches(Pcre2Matcher& matcher, const QString& subject)
{
    std::vector<std::pair<qsizetype, qsizetype>> found;
    qsizetype position = 0;
    while (position <= subject.size() && matcher.match(subject, position)) {
        found.emplace_back(matcher.start(0), matcher.end(0));
        position = matcher.end(0) > matcher.start(0) ? matcher.end(0) : matcher.end(0) + 1;
    }
    return found;
}

// A long text of letters, characters outside the Basic Multilingual Plane (two units each), a lone
// surrogate, spaces and line ends, with rare words far apart.
QString longText()
{
    QString text;
    for (int i = 0; i < 40000; ++i) {
        text += QStringLiteral("a\u00e9b");
        if (i % 7 == 0)
            text += QStringLiteral("\U0001F600");
        if (i % 11 == 0)
            text += QChar(0xD800);
        if (i % 13 == 0)
            text += QLatin1Char(' ');
        if (i % 4999 == 0)
            text += QStringLiteral(" word\r\n");
    }
    return text + QStringLiteral("end Q");
}

} // namespace

TEST(Pcre2Regex, AMatchAskingItsStopFindsWhatOneMatchFinds)
{
    struct Case
    {
        QString pattern;
        uint32_t options;
    };
    const Case cases[] = {
        {"Q", 0},
        {"(?<=\u00e9)b", 0},
        {"(?<!a)\u00e9", 0},
        {"\U0001F600 ?a", 0},
        {"\\bword\\b", 0},
        {"d\\R", 0},
        {"\\s+w", 0},
        {"Q$", 0},
        {"^a", 0},
        // Taken by PCRE2 for anchored, which it is not.
        {"(?(?!)|\\A){0}a", 0},
        {"^ word|^a", PCRE2_MULTILINE},
        {"word\\r$", PCRE2_MULTILINE},
        {"x*", 0},
        {"\\Ga", 0},
        {"(*COMMIT)a\u00e9b ", 0},
        {"(?i)\u00c9B", 0},
        {"b(?=\U0001F600)", 0},
        {"\\Q\\G\\E", 0},
        {"\\(*a", 0},
    };
    const QString subject = longText();
    for (const bool jit : {true, false}) {
        for (const Case& c : cases) {
            const auto regex = Pcre2Regex::compile(c.pattern, c.options | PCRE2_USE_OFFSET_LIMIT, jit);
            Pcre2Matcher whole(regex);
            Pcre2Matcher split(regex);
            int asked = 0;
            split.setStop([&asked] {
                ++asked;
                return false;
            });
            EXPECT_EQ(allMatches(split, subject), allMatches(whole, subject))
                << c.pattern.toStdString() << " jit " << jit;
            // \G, verbs and an anchored pattern (one start to try) are matched at once; the rest in
            // runs, the stop asked between them.
            EXPECT_EQ(asked > 0, regex->splitsStarts()) << c.pattern.toStdString() << " jit " << jit;
            EXPECT_EQ(regex->splitsStarts(), c.pattern != QLatin1String("\\Ga") &&
                                                 !c.pattern.startsWith(QLatin1String("(*COMMIT)")) &&
                                                 c.pattern != QLatin1String("^a") &&
                                                 !c.pattern.startsWith(QLatin1String("(?(?!)")))
                << c.pattern.toStdString();
        }
    }
    // Without the offset limit the match is never cut.
    EXPECT_FALSE(Pcre2Regex::compile(QStringLiteral("Q"), 0, true)->splitsStarts());
}

TEST(Pcre2Regex, AStopEndsAMatchThatWouldRunLong)
{
    // Each start reads to the end of the text and fails, and no start reaches the match limit:
    // one search would take hours.
    const QString subject(1024 * 1024, QLatin1Char('a'));
    Pcre2Matcher matcher(Pcre2Regex::compile(QStringLiteral(R"((?=\w+\d))"), PCRE2_USE_OFFSET_LIMIT, true));
    int asked = 0;
    matcher.setStop([&asked] { return ++asked > 3; });
    EXPECT_THROW(matcher.match(subject), CancelledException);
    // The matcher is whole again afterwards.
    matcher.setStop({});
    EXPECT_TRUE(matcher.match(QStringLiteral("aa1")));
    EXPECT_EQ(matcher.start(0), 0);
}

// What the settings at a pattern's start ask of each match holds with the JIT too, which runs every
// pattern read whole, (*NO_JIT) left out, and is given the match options the settings ask for.
TEST(Pcre2Regex, TheSettingsAtThePatternsStartHoldWithTheJit)
{
    struct Case
    {
        const char* pattern;
        const char* subject;
        qsizetype start; // -1: no match
    };
    const Case cases[] = {
        {"(*NOTEMPTY)a*?b*?", "xyz", -1},   {"(*NOTEMPTY)a*?b*?", "xb", 1},
        {"(*NOTEMPTY_ATSTART)x*", "ab", 1}, {"(*NOTEMPTY_ATSTART)^x*", "ab", -1},
        {"(*NO_JIT)b", "abc", 1},           {"(*NOTEMPTY)(*NO_JIT)", "a", -1},
    };
    for (const Case& c : cases) {
        const auto regex = Pcre2Regex::compile(QString::fromUtf8(c.pattern), 0, true);
        Pcre2Matcher matcher(regex);
        const bool matched = matcher.match(QString::fromUtf8(c.subject));
        EXPECT_EQ(matched ? matcher.start(0) : -1, c.start) << c.pattern;
        EXPECT_TRUE(regex->isJitCompiled()) << c.pattern;
        if (regex->isJitCompiled()) {
            // Called on its own, given the match options, the JIT code answers as the match does.
            pcre2_match_data_16* data = pcre2_match_data_create_16(1, nullptr);
            const QString subject = QString::fromUtf8(c.subject);
            const int rc = pcre2_jit_match_16(regex->code(), reinterpret_cast<PCRE2_SPTR16>(subject.utf16()),
                                              PCRE2_SIZE(subject.size()), 0, regex->matchOptions(), data, nullptr);
            pcre2_match_data_free_16(data);
            EXPECT_EQ(rc >= 0, matched) << c.pattern;
        }
    }
}
