#include "PatternDifferential.h"
#include "PatternGenerator.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

using namespace PatternDifferential;

namespace {

std::string described(const std::vector<Disagreement>& found,
                      const std::vector<PatternGenerator::Pattern>& batch)
{
    std::string text;
    for (const Disagreement& one : found)
        text += "\n" + batch[one.pattern].text.toStdString() + "  on " + one.path.name().toStdString() +
                ": " + one.difference.text.toStdString();
    return text;
}

} // namespace

// Generated patterns of every corner of PCRE2's grammar find, on every way of the in-process scan
// on one thread and on many, and in the library's PCRE2 mode, the lines and groups a plain match of
// each line alone finds; a pattern PCRE2 refuses is refused on each. The log holds bytes that are
// not UTF-8, CR LF, NUL, a line of 70 KiB and one over the library's slice; a pattern that
// backtracks over those two for too long is checked on the log without them (and one that does so
// on short lines too, not at all). The long run of the same check is tools/patterndiff.
TEST(PatternDifferential, GeneratedPatternsFindTheLinesAndGroupsOfAPlainMatchOnEveryPath)
{
    constexpr uint64_t kSeed = 20260601;
    constexpr int kPatterns = 32;
    TestFiles files;
    Log full(files.path(QStringLiteral("full.log")), log(kSeed, 6000, true));
    Log plain(files.path(QStringLiteral("short.log")), log(kSeed, 6000, false));
    PatternGenerator generator(kSeed);
    std::vector<PatternGenerator::Pattern> batches[2];
    std::vector<Expected> wanted[2];
    int matching = 0;
    for (int i = 0; i < kPatterns; ++i) {
        PatternGenerator::Pattern pattern = generator.next();
        Plan planned = plan(full, plain, pattern);
        if (planned.where == Plan::Where::Nowhere)
            continue;
        const int which = planned.where == Plan::Where::Whole ? 0 : 1;
        matching += planned.expected.hits.empty() ? 0 : 1;
        batches[which].push_back(std::move(pattern));
        wanted[which].push_back(std::move(planned.expected));
    }
    // The patterns are worth their time: most of them match lines of the log.
    EXPECT_GT(matching, kPatterns / 2);
    for (int which = 0; which < 2; ++which) {
        const std::vector<Disagreement> found =
            check(which == 0 ? full : plain, batches[which], wanted[which], everyPath());
        EXPECT_TRUE(found.empty()) << described(found, batches[which]);
    }
}

namespace {

struct LineCase
{
    const char* pattern;
    QByteArray line;
    bool hit;
    // The form the plain match's JIT runs, where the pattern is one its JIT misreads.
    const char* jitForm = nullptr;
};

// Each pattern of the table, after each setting, finds on every path the table's lines as the table
// says, and the lines of plain text around them as a plain match does; the lines stand at a chunk's
// start, its end and inside it.
void expectOnEveryPath(const std::vector<LineCase>& cases, std::initializer_list<const char*> settings)
{
    QByteArray bytes;
    for (int i = 0, next = 0; i < 6000; ++i) {
        const bool table = i % 5000 == 0 || i % 5000 == 4999 || i % 97 == 3;
        bytes += (table ? cases[size_t(next++) % cases.size()].line : QByteArray("ok b $")) +
                 (i % 3 == 0 ? "\r\n" : "\n");
    }
    TestFiles files;
    Log log(files.path(QStringLiteral("table.log")), bytes);
    std::vector<PatternGenerator::Pattern> patterns;
    std::vector<Expected> wanted;
    for (const char* setting : settings) {
        for (const LineCase& c : cases) {
            const QString typed = QString::fromLatin1(c.pattern);
            const QString pattern = QString::fromLatin1(setting) + typed;
            // The JIT runs the pattern without the setting that turns it off.
            const QString jitText =
                (QString::fromLatin1(setting) == QStringLiteral("(*NO_JIT)") ? QString()
                                                                             : QString::fromLatin1(setting)) +
                (c.jitForm ? QString::fromLatin1(c.jitForm) : typed);
            Reference plain(pattern, jitText);
            EXPECT_EQ(plain.match(c.line.constData(), c.line.size()) == Reference::Outcome::Match, c.hit)
                << qPrintable(pattern) << " on " << c.line.toStdString();
            patterns.push_back({pattern, jitText, 0, {}});
            wanted.push_back(expected(log.lines(), pattern, jitText));
        }
    }
    const std::vector<Disagreement> found = check(log, patterns, wanted, everyPath());
    EXPECT_TRUE(found.empty()) << described(found, patterns);
}

} // namespace

// A byte that is not UTF-8 is a barrier no match crosses, and never the start or the end of a
// line: PCRE2's JIT reads a line so, and every path must, with (*NO_JIT) too (PCRE2's interpreter
// takes the text before such a byte for a subject of its own, where \z and \Z match and $ does not
// match at the line's real end after it).
TEST(PatternDifferential, AByteThatIsNotUtf8IsNeitherTheStartNorTheEndOfALine)
{
    expectOnEveryPath(
        {
            {"b\\z", "ab\xff", false},
            {"b\\Z", "ab\xff", false},
            {".\\z", "a\xff", false},
            {"\\z", "ab\xff", true},
            {"$", "ab\xff", true},
            {"x?$", "ab\xff", true},
            {"b$", "ab\xff", false},
            {"^\\z",
             "\xff"
             "a",
             false},
            {"^\\Z",
             "\xff"
             "a",
             false},
            {"^",
             "\xff"
             "ab",
             true},
            {"^a",
             "\xff"
             "ab",
             false},
            {"\\Aa",
             "\xff"
             "a",
             false},
            {"(?m)^a",
             "\xff"
             "a",
             false},
            {"a\\b", "a\xff", true},
            {"(?<!a)b",
             "a\xff"
             "b",
             true},
        },
        {"", "(*NO_JIT)", "(*NO_START_OPT)"});
}

// PCRE2 10.42's JIT takes a byte that is not UTF-8 for a character \p{Xuc} matches (with the bytes
// after it, past the line's end), alone and in a class; no byte that is not UTF-8 matches anything
// on any path, and a caseless match leaves \p{Xuc} as it is.
TEST(PatternDifferential, NoByteThatIsNotUtf8IsACharacterOfAUniversalName)
{
    const char* const universal = "(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}])";
    const QByteArray withOthers = QByteArray("(?:[a]|") + universal + ")";
    expectOnEveryPath(
        {
            {"\\p{Xuc}", "\x82", false, universal},
            {"\\p{Xuc}", "ok \xc3", false, universal},
            {"\\p{Xuc}", "$", true, universal},
            {"\\p{Xuc}", "\xe2\x82\xac", true, universal},
            {"(?i)\\p{Xuc}", "k", false, "(?i)(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}])"},
            {"x\\p{Xuc}+", "x\xe2\x82", false,
             "x(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}])+"},
            {"\\p{ x_uc }", "\xff", false, universal},
            {"\\P{^Xuc}", "\xc0", false, universal},
            {"[\\p{Xuc}]", "\xff", false, universal},
            {"[a\\p{Xuc}]\\b", "\xf4\x90\x80\x80", false, (withOthers + "\\b").constData()},
            {"(?i)[k\\p{Xuc}]", "K", true, ("(?i)(?:[k]|" + QByteArray(universal) + ")").constData()},
            {"(?i)[\\p{Xuc}]", "s", false,
             "(?i)(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}])"},
            {"[^a\\p{Xuc}]", "\xff", false},
            {"(\\p{Xuc})",
             "\xff"
             "@",
             true, "((?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}]))"},
        },
        {"", "(*NO_START_OPT)"});
}

// PCRE2 10.42's JIT misses the matches of a lazy repeat that ends an atomic group, UTF-8 or not,
// and the ASCII form of a pattern too; every path finds them as its interpreter does.
TEST(PatternDifferential, ALazyRepeatThatEndsAnAtomicGroupMissesNoMatch)
{
    expectOnEveryPath(
        {
            {"(?>x+?)y", "xxy", true, "(?>x{1})y"},
            {"(?>\\w+?):", "00:21.26", true, "(?>\\w{1}):"},
            {"(*atomic:[\\w]+?)[\\S]\\d\\d\\.[0-9]\\d", "1 00:00:20.948", true,
             "(*atomic:[\\w]{1})[\\S]\\d\\d\\.[0-9]\\d"},
            {"(?>x+?|z)y", "axxy", true, "(?>x{1}|z)y"},
            {"(?>(?>x{1,}?))y", "\xc3\xa9xxxy", true, "(?>(?>x{1}))y"},
            {"(?:(?>x+?)|q)y", "xxy", true, "(?:(?>x{1})|q)y"},
            {"(?>(x{2,}?))y", "xxxxy", true, "(?>(x{2}))y"},
            {"(?>(x+?))y", "xxy", true, "(?>(x{1}))y"},
            {"(?>(?:x+?|q)(?#c))y", "\xffxxy", true, "(?>(?:x{1}|q)(?#c))y"},
            {"(?>x+?)y", "xx", false, "(?>x{1})y"},
            // Under (?U) the repeat without ? is the lazy one.
            {"(?U)(?>x+)y", "xxy", true, "(?U)(?>x{1})y"},
            {"(?U:(?>x+))y", "xxy", true, "(?U:(?>x{1}))y"},
            {"(?>(?U:\\R+?))7", "\r\r7", true},
            {"(?U)(?>x+?)y", "xxy", true},
            // A verb turns PCRE2's start optimisation back on, where the JIT misses the match.
            {"(?>x+?)y(*MARK:m)", "xxy", true, "(?>x{1})y(*MARK:m)"},
            {"(?>(x+?))y(*MARK:m)", "xxy", true, "(?>(x{1}))y(*MARK:m)"},
            {"(?>x+?)y|(*FAIL)", "xxy", true, "(?>x{1})y|(*FAIL)"},
            {"(?>x+?)y(*ACCEPT)", "xxy", true, "(?>x{1})y(*ACCEPT)"},
        },
        {"", "(*NO_START_OPT)"});
}

// PCRE2 10.42's JIT keeps what a capturing group under a possessive * took at an earlier start where
// the group then matches nothing: it reported the group set for a match after it, and a reference
// to the group matched that old text. Every path finds the groups and hits of its interpreter.
TEST(PatternDifferential, APossessiveStarOfAGroupKeepsNoCaptureOfAnEarlierStart)
{
    expectOnEveryPath(
        {
            {"(\\d)*+s", "8 s", true, "(?:(\\d))*+s"},
            {"(d\\d )*+s", "d8 xs", true, "(?:(d\\d ))*+s"},
            {"(?<n1>d\\d[0-9] )*+ser=\\x{212a}", "id=0x6ad88 took user=\xe2\x84\xaa", true,
             "(?:(?<n1>d\\d[0-9] ))*+ser=\\x{212a}"},
            {"(d)*+x\\1", "d xd", false, "(?:(d))*+x\\1"},
            {"(d)*+x(?(1)d|e)", "d xd", false, "(?:(d))*+x(?(1)d|e)"},
            {"(d\\d|e){0,}+s", "d8 xs", true, "(?:(d\\d|e)){0,}+s"},
            {"a(d\\d )*+s", "ad8 xas", true, "a(?:(d\\d ))*+s"},
            {"(?x)(d) *+ x \\1", "d xd", false, "(?x)(?:(d) )*+ x \\1"},
            {"((d)*+e)*+s", "dd es", true, "(?:((?:(d))*+e))*+s"},
            {"(d)*+s", "dds", true, "(?:(d))*+s"},
        },
        {"", "(*NO_START_OPT)", "(*NOTEMPTY)"});
}

// PCRE2 10.42's JIT takes a byte that is not UTF-8 for a character that a caseless negated class of
// one letter matches, where the letter has more than two cases (k, K and the Kelvin sign), and
// matches it with the bytes after it, past the line's end; no path does.
TEST(PatternDifferential, NoByteThatIsNotUtf8IsACharacterOfACaselessNegatedLetter)
{
    const char* const notK = "(?i)(?:(?!\\x{6b})(?s:.))";
    expectOnEveryPath(
        {
            {"(?i)[^k]", "\xaf", false, notK},
            {"(?i)[^k]", "K\xe2\x84\xaa", false, notK},
            {"(?i)[^k]", "x", true, notK},
            {"(?i)[^\\x{212a}]+", "\xff\xfe", false, "(?i)(?:(?!\\x{212a})(?s:.))+"},
            {"(?i)[^s]\\b", "a\xc3", true, "(?i)(?:(?!\\x{73})(?s:.))\\b"},
            {"(?i)(?<=[^s])x", "\xc5\xbfx\xffx", false, "(?i)(?<=(?:(?!\\x{73})(?s:.)))x"},
            {"(?i)(?<=[^s])x",
             "\xff"
             "ax",
             true, "(?i)(?<=(?:(?!\\x{73})(?s:.)))x"},
            {"(?i)[^\\x{3a3}]", "\xcf\x82\xe2", false, "(?i)(?:(?!\\x{3a3})(?s:.))"},
        },
        {"", "(*NO_START_OPT)"});
}

// Started at an earlier position, PCRE2 10.42's JIT backtracks into an atomic group's later branch:
// (?>.+|a)x matched "ax" in "aax", though from that "a" it matches nothing. No path finds such a
// match, after the settings at the pattern's start too, which leave its starts alone.
TEST(PatternDifferential, NoMatchBacktracksIntoAnAtomicGroup)
{
    expectOnEveryPath(
        {
            {"(?>.+|a)x", "aax", false},
            {"(?>.++|a)x", "1ax", false},
            {"(?>\\w++|a)x", "ok aax", false},
            {"1(*atomic:\\p{Any}++|[[:alpha:]]*+)[^\\s]", "110", false},
            {"(?>(?:.*|a))x", "1ax", false},
            {"z|(?>.+|a)(?=x)", "aax", false},
            {"(?>.+|a)x",
             "ax\xff"
             "x",
             false},
            {"(?>a|.+)x", "ax", true},
        },
        {"", "(*NO_START_OPT)", "(*UTF)", "(*NOTEMPTY)", "(*LIMIT_MATCH=1000000)"});
}

// Under (*UCP), PCRE2 10.42's JIT leaves out of a class the members after [:print:], [:graph:] or
// the negation of one that its table of the first 256 characters does not hold alone: tab and CR
// of \s, _ of \w, $ of [:punct:], the characters beyond, a letter's third case. Every path keeps
// them.
TEST(PatternDifferential, NoMemberAfterAPrintedNameIsLeftOutOfAClass)
{
    expectOnEveryPath(
        {
            {"(*UCP)[[:print:]\\s]", "\t", true, "(*UCP)[\\s[:print:]]"},
            {"(*UCP)x[[:print:]\\s]y", "x\ry", true, "(*UCP)x[\\s[:print:]]y"},
            {"(*UCP)^[[:graph:][:space:]]+$", "a\tb", true, "(*UCP)^[[:space:][:graph:]]+$"},
            {"(*UCP)[[:graph:]\\h]", "\xe2\x80\x80", true, "(*UCP)[\\h[:graph:]]"},
            {"(*UCP)[[:print:]\\V]", "\x0b", false, "(*UCP)[\\V[:print:]]"},
            {"(*UCP)[^[:print:]\\s]", "\t", false, "(*UCP)[^\\s[:print:]]"},
            {"(*UCP)[[:^print:]\\w]", "_", true, "(*UCP)[\\w[:^print:]]"},
            {"(*UCP)[[:^graph:][:punct:]]", "$", true, "(*UCP)[[:punct:][:^graph:]]"},
            {"(*UCP)[[:print:]\\x{2028}]", "\xe2\x80\xa8", true, "(*UCP)[\\x{2028}[:print:]]"},
            {"(*UCP)(?i)[[:^graph:]k]", "\xe2\x84\xaa", true, "(*UCP)(?i)[k[:^graph:]]"},
            {"(*UCP)(?i)[[:^graph:]k]", "\xc3\x84", false, "(*UCP)(?i)[k[:^graph:]]"},
            {"(*UCP)[[:print:]\\s\\p{Xuc}]", "\t\xff", true,
             "(*UCP)(?:[\\s[:print:]]|(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}]))"},
        },
        {"", "(*NO_START_OPT)"});
}

// PCRE2 10.42 makes a repeat possessive before an atomic group that may match nothing, as if the
// group's first item had to match there: ^r?(?:k)?+\b found no match in "rt", in its interpreter
// and its JIT alike. Every path finds the match that gives the r back.
TEST(PatternDifferential, NoRepeatIsMadePossessiveBeforeAnAtomicGroupThatMayMatchNothing)
{
    expectOnEveryPath(
        {
            {"^r?(?:k)?+\\b", "rt", true},
            {"r?(?:k){0,3}+\\b", "rt", true},
            {"^r?(?>(?:k)?)\\b", "rt", true},
            {"^[r]*(k)?+\\b", "rrt", true},
            {"^r?(?:k)?+\\b", "r-", true},
            {"^r?(?:k)?+t", "rkt", true},
        },
        {"", "(*NO_START_OPT)"});
}

// (*NOTEMPTY) and (*NOTEMPTY_ATSTART) ask for match options that PCRE2's JIT code called on its
// own does not add: every path gives them to each match, and the JIT's reading of a byte that is
// not UTF-8 holds with them as with any other pattern (never a line's start or end).
TEST(PatternDifferential, TheMatchOptionsOfThePatternsStartHoldOnEveryPath)
{
    // A long line, short enough that the many empty matches on it keep the check quick.
    const QByteArray longLine = QByteArray(5000, 'x');
    expectOnEveryPath(
        {
            {"(*NOTEMPTY_ATSTART)", "\xff\xfe", true},
            {"(*NOTEMPTY_ATSTART)", "\xe2", true},
            {"(*NOTEMPTY_ATSTART)", "\xed", true},
            {"(*NOTEMPTY_ATSTART)\\z", "\xfe", true},
            {"(*NOTEMPTY_ATSTART)\\Z", "3\x90", true},
            {"(*NOTEMPTY_ATSTART)$", "\xff", true},
            {"(*NOTEMPTY_ATSTART).*?$", "ab\xff", true},
            {"(*NOTEMPTY)s\\Z", "s\xc3", false},
            {"(*NOTEMPTY)\\S\\Z", "0\xff", false, "(*NOTEMPTY)[\\S]\\Z"},
            {"(*NOTEMPTY)r\\z", "r\x90", false},
            {"(*NOTEMPTY)x\\z", longLine + "\xff", false},
            {"(*NOTEMPTY_ATSTART)(x)$", longLine + "\xe2\x82", false},
            {"(*NOTEMPTY)a*?b*?",
             "x\xc3\xa9"
             "b",
             true},
            {"(*NOTEMPTY)a*?b*?", "xyz\xc3\xa9", false},
            {"(*NOTEMPTY)(?:ERROR|x*)", "", false},
            {"(*NOTEMPTY_ATSTART)x*", "\xe2\x82\xac", true},
            {"(*NOTEMPTY_ATSTART)^x*", "ab", false},
            {"(*NOTEMPTY_ATSTART)\\z", "", false},
            {"(*NOTEMPTY)b$", "ab\r", false},
            {"(*NOTEMPTY_ATSTART)(\\w*)", "\xc3\xa9ok", true},
        },
        {"", "(*NO_JIT)", "(*NO_START_OPT)"});
}

// A newline setting can make a character inside a line a line end for \Z and $ (CR, NUL, U+2028):
// every path reads it there as the JIT does, also past a byte that is not UTF-8, where a pattern
// that begins with .* is tried at every start; and the library's groups are those of the line's
// bytes (PCRE2's 16-bit code takes U+2028 into \S+?$ under (*ANY)).
TEST(PatternDifferential, ALineEndOfThePatternsNewlineSettingIsReadAsTheJitReadsIt)
{
    expectOnEveryPath(
        {
            {"(*NUL).*\\Z", QByteArray("\xff\0", 2), true},
            {"(*NUL).*\\Z", QByteArray("ab\xff\0c", 5), true},
            {"(*CR).*\\Z",
             "ab\xff"
             "c\r",
             true},
            {"(*CR).*\\Z",
             "ab\xff"
             "c\rd",
             true},
            {"(*CR)(a).*\\Z",
             "a\xff"
             "a\r",
             true},
            {"(*ANY)\\S+?$", "d\xe2\x80\xa8", true},
            {"(*ANY)(\\S+?)$", "x d\xe2\x80\xa8", true},
            {"(*ANY)\\N*+$", "\xed", true},
            {"(*ANYCRLF).*\\Z",
             "ab\xfe"
             "cd\r",
             true},
        },
        {"", "(*NO_START_OPT)"});
}

// PCRE2 takes a conditional group repeated {0} whose branches begin with \A for an anchor of the
// whole pattern, which tries the line's start alone; a long line, matched a run of starts at a
// time, keeps that reading.
TEST(PatternDifferential, APatternPcre2TakesForAnchoredTriesTheLinesStartAloneOnALongLine)
{
    const QByteArray longLine = QByteArray(70 * 1024, ']');
    expectOnEveryPath(
        {
            {"(?(?!)|\\A){0}\\]", longLine, true},
            {"(?(?!)|\\A){0}\\]", "x" + longLine, false},
            {"(?(?=x)|\\A){0}\\]", "x" + longLine, false},
            {"(?(?!)|\\A){0}\\]", "a]", false},
        },
        {"", "(*NO_START_OPT)"});
}

// PCRE2 10.42 makes a repeat at the end of a group or of the pattern possessive, as though nothing
// came after it, though a call of the group or of the pattern goes on after it: (?:x(?R)?)a+ then
// found "xaaa" in "xxaaa". Every path finds the whole, giving back into the call.
TEST(PatternDifferential, NoRepeatThatACallGoesOnAfterIsMadePossessive)
{
    expectOnEveryPath(
        {
            {"(?:x(?R)?)a+", "xxaaa", true},
            {"(?:x(?R)?)[\\\\0-9a-z]{3,5}", "xx2026id", true},
            {"(?:b(?0)?)\\d{2}", "bb1234", true},
            {"(x(?1)?a+)", "xxaaa", true},
            {"(?<n>x(?&n)?a+)b", "xxaaab", true},
        },
        {"", "(*NO_START_OPT)"});
}

// PCRE2 takes the least a match of (:\d\d|\1?):\d can be for five bytes, and tries no start with
// fewer after it: ":0" alone does not match, ":01.n" does. A line cut where its last ':' bounds a
// match, and a match over many lines, keep that reading.
TEST(PatternDifferential, ALineIsMatchedWithTheBytesAfterEachStartThatPcre2Asks)
{
    expectOnEveryPath(
        {
            {"(:\\d\\d|\\1?):\\d", ":01.n", true},
            {"(:\\d\\d|\\1?):\\d", ":0", false},
            {"(:\\d\\d|\\1?):\\d", "ab :01", false},
            {"(:\\d\\d|\\1?):\\d", "ab :0 cd", true},
            {"(a|\\1?"
             "?):\\d",
             "x:1", false},
        },
        {""});
}

// Where a line's own match from its start reaches PCRE2's match limit, every path could not search
// it, though the literal text every match holds would decide it otherwise: by cutting the line after
// the text's last place ("p" alone matches), or by passing over a line without it (no "pee"). The
// lines stand in the first chunk and the third, so that on one processor the chunks are matched in
// more ways than one.
TEST(PatternDifferential, EveryPathCouldNotSearchTheLinesWhoseOwnMatchReachesTheMatchLimit)
{
    const QByteArray dashes = QByteArray(" -").repeated(25);
    struct Case
    {
        const char* pattern;
        QByteArray line;
    };
    const Case cases[] = {
        {"(\\W\\s*|\\w)*p", "p" + dashes},
        {"(.*?[ -])*ERROR", "ERROR" + dashes},
        {"(?:\\w|\\W\\s?)*b", "b" + dashes},
        {"\\B([^a-z]\\s*|\\w|(?:/metrics)?WARN\\s*|\\B)*peer*", "x" + dashes + " e"},
        {"(a|aa)+x|ok", QByteArray(40, 'a') + "bc"},
    };
    std::vector<PatternGenerator::Pattern> patterns;
    std::vector<Expected> wanted;
    TestFiles files;
    for (const Case& c : cases) {
        QByteArray bytes;
        for (int i = 0; i < 11000; ++i)
            bytes += (i == 100 || i == 10600 ? c.line : QByteArray("ok b $ pa e")) + '\n';
        Log log(files.path(QStringLiteral("limit.log")), bytes);
        const QString pattern = QString::fromLatin1(c.pattern);
        const Expected plain = expected(log.lines(), pattern, pattern);
        ASSERT_EQ(plain.failed, (std::vector<qint64>{100, 10600})) << c.pattern;
        std::vector<QString> notices;
        const std::vector<Disagreement> found =
            check(log, {{pattern, pattern, 0, {}}}, {plain}, everyPath(), &notices);
        EXPECT_TRUE(found.empty()) << described(found, {{pattern, pattern, 0, {}}});
        EXPECT_EQ(notices.front(),
                  QStringLiteral("2 lines could not be searched: match limit exceeded (first at line 101)"))
            << c.pattern;
    }
}
