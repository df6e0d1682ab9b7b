#include "platform/Pcre2Bytes.h"

#include <QByteArray>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every match of the pattern in the subject, as a scan takes them: the next search starts at the
// end of the last match, one byte on after an empty one.
std::vector<std::pair<size_t, size_t>> allMatches(Pcre2BytesMatcher& matcher, const QByteArray& subject)
{
    std::vector<std::pair<size_t, size_t>> found;
    size_t position = 0;
    const size_t size = size_t(subject.size());
    while (position <= size && matcher.match(subject.constData(), size, position)) {
        found.emplace_back(matcher.matchStart(), matcher.matchEnd());
        position = matcher.matchEnd() > matcher.matchStart() ? matcher.matchEnd() : matcher.matchEnd() + 1;
    }
    return found;
}

// A long subject of letters, two- and three-byte characters, a byte that is no UTF-8, spaces and
// line ends, with rare words far apart.
QByteArray longSubject()
{
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i) {
        bytes += "a\xC3\xA9"
                 "b";
        if (i % 7 == 0)
            bytes += "\xE2\x82\xAC";
        if (i % 11 == 0)
            bytes += '\xFF';
        if (i % 13 == 0)
            bytes += ' ';
        if (i % 4999 == 0)
            bytes += " word\r\n";
    }
    return bytes + "end Q";
}

// The whole match and group 1 as byte offsets, or "none".
std::string matchOf(const QString& pattern, bool jit, const QByteArray& subject)
{
    const auto regex = Pcre2Bytes::compile(pattern, 0, jit);
    Pcre2BytesMatcher matcher(regex);
    if (!matcher.match(subject.constData(), size_t(subject.size())))
        return "none";
    std::string text = std::to_string(matcher.matchStart()) + "-" + std::to_string(matcher.matchEnd());
    if (regex->captureCount() > 0 && matcher.ovector()[2] != PCRE2_UNSET)
        text += " " + std::to_string(matcher.ovector()[2]) + "-" + std::to_string(matcher.ovector()[3]);
    return text;
}

} // namespace

TEST(Pcre2Bytes, ASearchAskingItsStopFindsWhatOneSearchFinds)
{
    struct Case
    {
        const char* pattern;
        uint32_t options;
    };
    const Case cases[] = {
        {"Q", 0},
        {"(?<=\xC3\xA9)b", 0},
        {"(?<!a)\xC3\xA9", 0},
        {"\xE2\x82\xAC\xFF?b", 0},
        {"\\bword\\b", 0},
        {"d\\R", 0},
        {"\\s+w", 0},
        {"Q$", 0},
        {"^a", 0},
        {"^ word|^a", PCRE2_MULTILINE},
        {"word\\r$", PCRE2_MULTILINE},
        {"x*", 0},
        {"\\Ga", 0},
        {"(*COMMIT)a\xC3\xA9"
         "b ",
         0},
        {"(?i)\xC3\x89"
         "B",
         0},
        // \G and (* as text, in a quote or a comment, are no anchor and no verb.
        {"\\Q\\G\\E", 0},
        {"\\\\G", 0},
        {"\\(*a", 0},
        {"(?#(*COMMIT\\G)a", 0},
        {"(*pla:a)\xC3\xA9", 0},
        // A class this reading leaves unread may hold anything: searched at once.
        {"[\\g]a", 0},
    };
    const QByteArray subject = longSubject();
    // Both engines: the JIT, and the interpreter PCRE2 falls back to.
    for (const bool jit : {true, false}) {
        for (const Case& c : cases) {
            const auto regex = Pcre2Bytes::compile(QString::fromUtf8(c.pattern), c.options, jit);
            Pcre2BytesMatcher whole(regex);
            Pcre2BytesMatcher split(regex);
            int asked = 0;
            split.setStop([&asked] {
                ++asked;
                return false;
            });
            EXPECT_EQ(allMatches(split, subject), allMatches(whole, subject)) << c.pattern << " jit " << jit;
            // \G, verbs and an anchored pattern (one start to try) are searched at once; the rest
            // in runs, the stop asked between them.
            EXPECT_EQ(asked > 0, regex->splitsStarts()) << c.pattern << " jit " << jit;
            const QByteArray pattern(c.pattern);
            EXPECT_EQ(regex->splitsStarts(), pattern != "\\Ga" && !pattern.startsWith("(*COMMIT)") &&
                                                 pattern != "[\\g]a" && pattern != "^a")
                << c.pattern;
        }
    }
}

TEST(Pcre2Bytes, AStopEndsAMatchThatWouldRunLong)
{
    // Each start reads to the end of the text and fails: a single search would take many minutes.
    const QByteArray subject(4 * 1024 * 1024, 'a');
    Pcre2BytesMatcher matcher(Pcre2Bytes::compile(QStringLiteral(R"((a|\s)*+Q)")));
    int asked = 0;
    matcher.setStop([&asked] { return ++asked > 3; });
    EXPECT_THROW(matcher.match(subject.constData(), size_t(subject.size())), CancelledException);
    // The matcher is whole again afterwards.
    matcher.setStop({});
    const QByteArray small("aaQ");
    EXPECT_TRUE(matcher.match(small.constData(), size_t(small.size())));
    EXPECT_EQ(matcher.matchStart(), 0u);
}

// PCRE2 counts its match limit for each start alone: a match cut into runs of starts, however long
// each run, reaches it at the start the whole match does (q(\W\s*|\w)*p at "qp - - ...", 25 times
// " -"), and finds a match before that start as the whole does, in the JIT and the interpreter.
TEST(Pcre2Bytes, AMatchCutIntoRunsReachesTheMatchLimitAtTheStartTheWholeMatchDoes)
{
    const QByteArray far(70000, 'x');
    QByteArray limited = "qp";
    QByteArray matched = "qp";
    for (int i = 0; i < 25; ++i)
        limited += " -";
    for (int i = 0; i < 12; ++i)
        matched += " -";
    // No match crosses a byte that is not UTF-8.
    const QByteArray subjects[] = {far + limited, matched + "\xff" + far + limited,
                                   far + limited + "\xff" + far + matched};
    for (const bool jit : {true, false}) {
        const auto regex = Pcre2Bytes::compile(QStringLiteral(R"(q(\W\s*|\w)*p)"), 0, jit);
        ASSERT_TRUE(regex->splitsStarts());
        for (const QByteArray& subject : subjects) {
            const auto outcome = [&](bool cut) {
                Pcre2BytesMatcher matcher(regex);
                int asked = 0;
                if (cut)
                    matcher.setStop([&asked] { return ++asked < 0; });
                try {
                    const bool found = matcher.match(subject.constData(), size_t(subject.size()));
                    EXPECT_EQ(asked > 0, cut);
                    return found ? std::to_string(matcher.matchStart()) : std::string("none");
                } catch (const Pcre2MatchError& e) {
                    return "error " + std::to_string(e.errorCode());
                }
            };
            const std::string whole = outcome(false);
            EXPECT_EQ(outcome(true), whole) << " jit " << jit;
            EXPECT_EQ(whole,
                      subject.startsWith(matched) ? "0" : "error " + std::to_string(PCRE2_ERROR_MATCHLIMIT))
                << " jit " << jit;
        }
    }
}

TEST(Pcre2Bytes, NegatedTypesMatchCharactersBeyondAsciiAsTheInterpreterDoes)
{
    // The JIT must agree with the interpreter, inside and outside classes, quotes and comments.
    const char* patterns[] = {
        R"(user=(\S+))",
        R"(a\W+(b))",
        R"(\D+)",
        R"((\S{2}))",
        R"([a\S]+)",
        R"([^\W]+)",
        R"(\Q\S\E(.))",
        R"(\\S(.))",
        R"(\c\S)",
        R"((?#\S)\S)",
        R"([[:alpha:]\W]+)",
        R"((*MARK:\S)\S)",
        R"((?<=\W)(.))",
        R"([]\S]+)",
        R"(x(?x)\W#\S)",
        R"(\C\W+^)",
        R"((?x)\S+ # \S)",
        R"((?xx)[ \S ]\S)",
        R"(\Q\S\E\S)",
        R"([\Q]\S\E]\S)",
        R"(\S{1,2}+)",
        // A class this reading leaves unread: the interpreter runs the pattern.
        R"([\g]\S+)",
    };
    const QByteArray subjects[] = {"\xE2\x80\xA8"
                                   "a \xC3\xA9",
                                   "user=jos\xC3\xA9 x",
                                   "a\xE2\x82\xAC\xE2\x82\xAC"
                                   "b",
                                   "\xC3\xA9\xC3\xA9"
                                   "1",
                                   "\\S\xF0\x9F\x98\x80",
                                   "]\xC3\xA9z",
                                   "\x1c\xC3\xA9",
                                   "\xC3"
                                   "ab \xC3\xA9"};
    for (const char* pattern : patterns)
        for (const QByteArray& subject : subjects)
            EXPECT_EQ(matchOf(QString::fromUtf8(pattern), true, subject),
                      matchOf(QString::fromUtf8(pattern), false, subject))
                << pattern << " on " << subject.toHex().constData();
    EXPECT_EQ(matchOf(QStringLiteral(R"(user=(\S+))"), true, "user=jos\xC3\xA9 x"), "0-10 5-10");
    EXPECT_TRUE(Pcre2Bytes::compile(QStringLiteral(R"(\S+)"))->isJitCompiled());
    EXPECT_FALSE(Pcre2Bytes::compile(QStringLiteral(R"([\g]\S+)"))->isJitCompiled());
}

// Under (*UCP) PCRE2 10.42's JIT leaves out of a class some members after [:print:] or [:graph:]
// and their negations; the class it compiles instead, with those names last, keeps the JIT and
// every member, where a - last, a ^ first or an escape would read otherwise once they move.
TEST(Pcre2Bytes, AClassWithAPrintedNameMovedLastMatchesAsTheInterpreterDoesWithTheJit)
{
    const char* patterns[] = {
        R"((*UCP)[[:print:]\s]+)",           R"((*UCP)[^[:graph:]\h])",
        R"((*UCP)[[:print:]\s-]+)",          R"((*UCP)[[:print:]^\s]+)",
        R"((*UCP)(?xx)[ [:graph:] ^ \s ]+)", R"((*UCP)(?xx)[[:graph:]\s x -]+)",
        R"((*UCP)[\x9[:graph:]0\s]+)",       R"((*UCP)[[:print:]\x{a0}-\x{bf}\v]+)",
        R"((*UCP)[[:^print:][:graph:]\w]+)", R"((*UCP)[]a[:print:]\p{Xuc}\s]+)",
        R"((*UCP)(?i)[[:^graph:]k])",
    };
    const QByteArray subject = "\t0-^\r \xC2\x90\xE2\x80\xA8\xE2\x84\xAA\xC3\x84_\x0B$\xFF]a\xC2\xA0\xC2\xBF";
    const auto all = [&subject](const QString& pattern, bool jit) {
        const auto regex = Pcre2Bytes::compile(pattern, 0, jit);
        EXPECT_EQ(regex->isJitCompiled(), jit) << qPrintable(pattern);
        Pcre2BytesMatcher matcher(regex);
        return allMatches(matcher, subject);
    };
    for (const char* pattern : patterns)
        EXPECT_EQ(all(QString::fromUtf8(pattern), true), all(QString::fromUtf8(pattern), false)) << pattern;
}

TEST(Pcre2Bytes, ACompileErrorNamesTheOffsetInThePatternAsTyped)
{
    try {
        Pcre2Bytes::compile(QStringLiteral(R"(é\S(x)"));
        FAIL() << "an open group compiled";
    } catch (const RegexException& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("at offset 5"))) << e.message().toStdString();
    }
}

TEST(Pcre2Bytes, TheAsciiFormMatchesAsciiAsThePatternDoesAndIsOnlyMadeWhereItCan)
{
    const auto groups = [](const std::shared_ptr<const Pcre2Bytes>& regex, const QByteArray& subject,
                           size_t from, bool ascii) {
        Pcre2BytesMatcher matcher(regex);
        if (!matcher.match(subject.constData(), size_t(subject.size()), from, 0, ascii))
            return std::string("none");
        std::string text;
        for (int g = 0; g <= regex->captureCount(); ++g) {
            const size_t start = matcher.ovector()[2 * g];
            text += start == PCRE2_UNSET
                        ? std::string(" unset")
                        : " " + std::to_string(start) + "-" + std::to_string(matcher.ovector()[2 * g + 1]);
        }
        return text;
    };
    // Caseless letters that have a third case beyond ASCII, classes and escapes that name
    // characters beyond it, types, lookbehinds, \C, \X, \R and properties.
    const char* patterns[] = {
        R"((\d+\.\d+\.\d+\.\d+) .*" (\d{3}) )",
        R"((?i)k(s)+)",
        R"((?i)[k-s]+)",
        R"([^\xe9]+)",
        R"(a\xe9?b)",
        R"((?i)\xe0|x)",
        R"(\W(\w+)\s)",
        R"((?<=a.)b)",
        R"((?i)x{2,}\d)",
        R"(\X\X)",
        R"(\R|\h|\v)",
        R"(\p{L}+\P{L})",
        R"([[:^alpha:]]+)",
        R"(\bs\B)",
        R"((?i)(?<n>K)\k<n>)",
        R"(.*?(\d)$)",
        R"(\(*(\d))",
        R"((*pla:\w)\w+)",
    };
    const QByteArray subjects[] = {
        "1.2.3.4 - - \"GET / HTTP/1.1\" 200 17 \"-\" \"curl 8\"",
        "Kks SKs",
        "ab a b\r\n x",
        "zz9\tKK\x0b",
        "",
    };
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        const auto regex = Pcre2Bytes::compile(pattern, PCRE2_MULTILINE, true, true);
        ASSERT_NE(regex->asciiCode(), nullptr) << text;
        for (const QByteArray& subject : subjects)
            for (size_t from = 0; from <= size_t(subject.size()); ++from)
                EXPECT_EQ(groups(regex, subject, from, true), groups(regex, subject, from, false))
                    << text << " on " << subject.constData() << " from " << from;
    }
    // A character beyond ASCII in the pattern would be its bytes one by one (\u00e9? would make only
    // its last byte optional); (*UTF) and the like turn UTF-8 back on; \x{212a} names no byte.
    for (const char* text : {"a\u00e9?b", "(*UTF)a.b", "(?i)\\x{212a}", "\\N{U+41}", "(*sr:\\d+)", "[\\g]a"})
        EXPECT_EQ(Pcre2Bytes::compile(QString::fromUtf8(text), 0, true, true)->asciiCode(), nullptr) << text;
    EXPECT_EQ(Pcre2Bytes::compile(QStringLiteral("a.b"), 0, false, true)->asciiCode(), nullptr);
    EXPECT_EQ(Pcre2Bytes::compile(QStringLiteral("a.b"))->asciiCode(), nullptr);
}

namespace {

// The first match of a plain PCRE2 match of the subject, made apart from the wrapper: the
// interpreter (or the JIT), UTF with invalid UTF allowed, a leading .* tying the pattern to no
// start.
std::string plainMatchOf(const QString& pattern, const QByteArray& subject, bool jit = false)
{
    const QByteArray bytes = pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_8* code = pcre2_compile_8(
        reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NO_DOTSTAR_ANCHOR, &error, &offset, nullptr);
    if (jit)
        pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data_8* data = pcre2_match_data_create_from_pattern_8(code, nullptr);
    const int rc = pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(subject.constData()),
                                 PCRE2_SIZE(subject.size()), 0, 0, data, nullptr);
    std::string text = "none";
    if (rc > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_8(data);
        text = std::to_string(ovector[0]) + "-" + std::to_string(ovector[1]);
        if (rc > 1 && ovector[2] != PCRE2_UNSET)
            text += " " + std::to_string(ovector[2]) + "-" + std::to_string(ovector[3]);
    }
    pcre2_match_data_free_8(data);
    pcre2_code_free_8(code);
    return text;
}

// Every match of each pattern on each subject, in one call and in runs of starts, by the JIT and by
// the interpreter (in its ASCII form where the subject is ASCII and that is asked), finds what a
// plain match finds. jitReading: a plain match by the JIT is what the JIT's matches find, its
// reading of a byte that is not UTF-8 holding where the interpreter's differs.
template <std::size_t P, std::size_t S>
void expectEveryMatchFindsThePlainMatch(const char* const (&patterns)[P], const QByteArray (&subjects)[S],
                                        bool asciiForm, bool jitReading = false)
{
    for (const bool jit : {true, false}) {
        for (const char* text : patterns) {
            const QString pattern = QString::fromUtf8(text);
            const auto regex = Pcre2Bytes::compile(pattern, 0, jit, true);
            Pcre2BytesMatcher whole(regex);
            Pcre2BytesMatcher runs(regex);
            runs.setStop([] { return false; });
            for (const QByteArray& subject : subjects) {
                const std::string expected = plainMatchOf(pattern, subject, jitReading && jit);
                const bool ascii = asciiForm && std::all_of(subject.begin(), subject.end(), [](char c) {
                                       return static_cast<unsigned char>(c) < 0x80;
                                   });
                for (Pcre2BytesMatcher* matcher : {&whole, &runs}) {
                    std::string found = "none";
                    if (matcher->match(subject.constData(), size_t(subject.size()), 0, 0, ascii)) {
                        found =
                            std::to_string(matcher->matchStart()) + "-" + std::to_string(matcher->matchEnd());
                        if (regex->captureCount() > 0 && matcher->ovector()[2] != PCRE2_UNSET)
                            found += " " + std::to_string(matcher->ovector()[2]) + "-" +
                                     std::to_string(matcher->ovector()[3]);
                    }
                    EXPECT_EQ(found, expected)
                        << text << " jit " << jit << " runs " << (matcher == &runs) << " on "
                        << subject.left(24).toHex().constData() << " of " << subject.size();
                }
            }
        }
    }
}

} // namespace

TEST(Pcre2Bytes, ALeadingDotStarFindsAMatchThatBeginsAfterAByteThatIsNotUtf8)
{
    // PCRE2 ties such a pattern to the subject's start (with (?s) to the start offset), and . does
    // not step over a byte that is not UTF-8: the match right after it must still be found, with
    // the groups of the first match, on short subjects, on long ones matched in runs of starts
    // (asked a stop), by the JIT and by the interpreter.
    const char* patterns[] = {
        ".*ERROR",    "(?s).*ERROR", "(?s)(.*)ERROR", "(.*)ERROR", ".*?b(\\d)?", "^.*ERROR|.*b",
        "(?s).*?(b)", ".*b",         "(?:.*)b",       "x|.*b",     ".*ERROR$",   "(?s).*(?=b)",
    };
    const QByteArray longRun(70000, 'x');
    const QByteArray subjects[] = {
        "\xff bad byte 7 ERROR here",
        "x\xff bad ERROR",
        "\xff"
        "ab",
        "ab",
        "a\xc3\xa9 ERROR b1",
        "\xe2\x82 ERROR",
        "\xff" + longRun + "ab ERROR",
        "\xff" + longRun + "\xc3\xa9" + longRun + "b7",
        longRun + "ab ERROR",
        "no match \xff here",
        // Of many lines: a tied code tries the next line's start before the starts after the byte.
        "\xff"
        "1 ERROR b\nERROR b\n",
        "ERROR\n\xff"
        "1 ERROR b\nERROR b\n",
    };
    expectEveryMatchFindsThePlainMatch(patterns, subjects, false);
    // Only a pattern PCRE2 ties by its leading .* has an untied form.
    EXPECT_NE(Pcre2Bytes::compile(QStringLiteral(".*a"))->untiedCode(), nullptr);
    EXPECT_NE(Pcre2Bytes::compile(QStringLiteral("(?s).*a"))->untiedCode(), nullptr);
    EXPECT_EQ(Pcre2Bytes::compile(QStringLiteral("^a"))->untiedCode(), nullptr);
    EXPECT_EQ(Pcre2Bytes::compile(QStringLiteral("a.*"))->untiedCode(), nullptr);
    EXPECT_EQ(Pcre2Bytes::compile(QStringLiteral(".*a"), PCRE2_NO_DOTSTAR_ANCHOR)->untiedCode(), nullptr);
}

// The settings at a pattern's start that each match reads, (*NOTEMPTY) and (*NOTEMPTY_ATSTART),
// and (*NO_JIT), which leaves the JIT nothing to run: every match, in one call or in runs of
// starts, by the JIT or the interpreter, finds what a plain match by the same finds.
TEST(Pcre2Bytes, TheSettingsAtThePatternsStartHoldOnEveryMatch)
{
    const char* patterns[] = {
        "(*NOTEMPTY)a*?b*?",     "(*NOTEMPTY_ATSTART)a*?b*?",  "(*NOTEMPTY).*",
        "(*NOTEMPTY_ATSTART).*", "(*NOTEMPTY_ATSTART)(?s).*?", "(*NO_JIT)ERROR",
        "(*NO_JIT)(?s).*(b)",    "(*NOTEMPTY)(*NO_JIT)x*",     "(*UCP)(*NOTEMPTY_ATSTART)\\w*",
    };
    const QByteArray longRun(70000, 'x');
    const QByteArray subjects[] = {
        "",
        "xyz",
        "ab",
        "\xff",
        "\xff"
        "ab",
        "b\xff",
        "x\xc3\xa9",
        "\xc3\xa9x",
        "ERROR b",
        "\xff" + longRun + "ab ERROR",
        longRun + "\xff",
    };
    expectEveryMatchFindsThePlainMatch(patterns, subjects, true, true);
}

// (*NOTEMPTY) and (*NOTEMPTY_ATSTART) ask for match options that the JIT code called on its own
// does not add: the JIT runs such a pattern, given them on every match (the ASCII form's too, and
// a tied scan's one call), so its reading of a byte that is not UTF-8 holds, never a line's end.
TEST(Pcre2Bytes, TheMatchOptionsOfThePatternsStartHoldOnEveryMatchOfTheJit)
{
    const char* patterns[] = {
        "(*NOTEMPTY_ATSTART)",    "(*NOTEMPTY_ATSTART)\\z", "(*NOTEMPTY)s\\Z",      "(*NOTEMPTY)[\\S]\\Z",
        "(*NOTEMPTY)r\\z",        "(*NOTEMPTY_ATSTART)\\Z", "(*NOTEMPTY)a*?b*?",    "(*NOTEMPTY_ATSTART)x*",
        "(*NOTEMPTY_ATSTART)^x*", "(*NOTEMPTY)(\\w?)$",     "(*NOTEMPTY_ATSTART)$", "(*NOTEMPTY).*",
    };
    const QByteArray longRun(70000, 'x');
    const QByteArray subjects[] = {
        "",      "\xff\xfe", "\xe2", "\xed", "\xfe",        "s\xc3",     "0\xff",          "r\x90",
        "3\x90", "xyz",      "xb",   "ab",   "caf\xc3\xa9", "\xc3\xa9x", longRun + "\xff", longRun,
    };
    expectEveryMatchFindsThePlainMatch(patterns, subjects, true, true);
    for (const char* text : patterns) {
        const auto regex = Pcre2Bytes::compile(QString::fromUtf8(text));
        EXPECT_TRUE(regex->isJitCompiled()) << text;
        if (regex->untiedCode())
            continue;
        Pcre2BytesMatcher matcher(regex);
        for (const QByteArray& subject : subjects)
            EXPECT_EQ(matcher.matchTied(subject.constData(), size_t(subject.size())),
                      plainMatchOf(QString::fromUtf8(text), subject, true) != "none")
                << text << " on " << subject.left(24).toHex().constData();
    }
}
