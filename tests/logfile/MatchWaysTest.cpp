#include "logfile/MatchWays.h"
#include "logfile/PatternScan.h"
#include "platform/PatternTokens.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

namespace {

qint64 limitFreeBytes(const char* pattern, uint32_t limit = 10000000, bool autoPossess = true)
{
    return MatchWays::limitFreeBytes(PatternTokens(QString::fromUtf8(pattern)), autoPossess, limit);
}

} // namespace

// The literal text's shortcuts keep to the lines on which PCRE2 cannot reach its match limit (ten
// million steps a start): none for a pattern whose steps no line length bounds, every line where
// no repeat is without a bound or each gives back nothing, and every line of an ordinary log for
// the patterns such a log is searched with.
TEST(MatchWays, TheShortcutsKeepToLinesOnWhichPcre2CannotReachItsMatchLimit)
{
    constexpr qint64 kNone = -1;
    constexpr qint64 kEvery = MatchWays::kEveryLine;
    struct Case
    {
        const char* pattern;
        qint64 least;
        qint64 most;
    };
    const Case cases[] = {
        // A repeated group of choices, a back reference, a call, a condition, a verb, a limit of
        // the pattern's own.
        {"(\\W\\s*|\\w)*p", kNone, kNone},
        {"(.*?[ -])*ERROR", kNone, kNone},
        {"(?:\\w|\\W\\s?)*b", kNone, kNone},
        {"\\B([^a-z]\\s*|\\w|(?:/metrics)?WARN\\s*|\\B)*peer*", kNone, kNone},
        {"(a|aa)+c", kNone, kNone},
        {"(ab+)+c", kNone, kNone},
        {"(?:a|ab){20}", kNone, kNone},
        {"x(\\d)\\1", kNone, kNone},
        {"a(?R)?b", kNone, kNone},
        {"(a)?(?(1)b|c)", kNone, kNone},
        {"a(*COMMIT)b", kNone, kNone},
        {"(*LIMIT_MATCH=100)ab", kNone, kNone},
        // Nothing to split among many ways.
        {"ERROR", kEvery, kEvery},
        {"timeout|handshake|drained", kEvery, kEvery},
        {"(?i)error", kEvery, kEvery},
        {"took=\\d{4}ms", kEvery, kEvery},
        {"(DEBUG|WARN) \\[T(\\d+)\\]", kEvery, kEvery},
        {"(\\d+\\.){3}\\d+", kEvery, kEvery},
        {"\\w+ ERROR", kEvery, kEvery},
        {"id=\\S++ x", kEvery, kEvery},
        {"ERROR.*", kEvery, kEvery},
        {"[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+", kEvery, kEvery},
        {"\"msg\":\"[^\"]*\"", kEvery, kEvery},
        {"(?i)[a-f]+[0-9]", kEvery, kEvery},
        // Repeats that may split a line among them: ordinary lines keep the shortcuts.
        {"(\\d+\\.\\d+\\.\\d+\\.\\d+).*?(\\d+)ms", 512, 100000},
        {".*took=(\\d+)", 100000, 10000000},
        {"ERROR.*timeout", 100000, 10000000},
        {".*.*.*x", 10, 1000},
        // A repeated group of one way through it, up to the lines PCRE2 keeps frames of its turns for.
        {"(\\d+\\.)+\\d+ms", 4096, 65536},
        {"(\\w+=\\w+ )+took", 4096, 65536},
        {"(?:ab){20}", 4096, 65536},
    };
    for (const Case& c : cases) {
        const qint64 bytes = limitFreeBytes(c.pattern);
        EXPECT_GE(bytes, c.least) << c.pattern;
        EXPECT_LE(bytes, c.most) << c.pattern;
    }
    // Where PCRE2 makes no repeat possessive, a repeat before a character it cannot match gives
    // back too.
    EXPECT_EQ(limitFreeBytes("\\w+ ERROR", 10000000, true), kEvery);
    EXPECT_LT(limitFreeBytes("\\w+ ERROR", 10000000, false), kEvery);
    EXPECT_GT(limitFreeBytes("\\w+ ERROR", 10000000, false), 100000);
}

// The oracle is PCRE2 itself: under a match limit of its own, a pattern's bound says how long a line
// may be, and no line that long, of the pattern's own characters in every mix of two, makes PCRE2's
// interpreter or JIT reach that limit.
TEST(MatchWays, NoLineOfTheBoundsLengthMakesPcre2ReachTheLimitItIsFoundFor)
{
    constexpr uint32_t kLimit = 20000;
    const char* const patterns[] = {
        "a.*b.*c",
        ".*.*.*x",
        "x.*?y",
        "(\\d+\\.\\d+\\.\\d+\\.\\d+).*?(\\d+)ms",
        ".*took=(\\d+)",
        "ERROR.*timeout",
        "[ab]*[bc]*c",
        "(a|b)c.*d",
        "a?a?a?a?aaaa",
        "(?=a.*b)a*?c",
        "x(?:a.*?|b)(?:c|d.*)e",
        "(\\d+\\.)+\\d+ms",
        "(\\w+ )+x",
        "[0-9]+\\.[0-9]+x",
        "[^\"]*\"x",
        "(?i)[a-f]+g",
        "[a\\d-]*[-b]*c",
    };
    for (const bool autoPossess : {true, false}) {
        for (const char* pattern : patterns) {
            const qint64 bytes = std::min<qint64>(limitFreeBytes(pattern, kLimit, autoPossess), 2048);
            // Where PCRE2 makes no repeat possessive, a repeated group may have no bound.
            ASSERT_TRUE(bytes >= 1 || !autoPossess) << pattern;
            if (bytes < 1)
                continue;
            QSet<char> characters{'a', '0', ' '};
            for (const char* c = pattern; *c; ++c)
                if (*c != '\\')
                    characters.insert(*c);
            std::vector<QByteArray> lines;
            for (const char first : characters) {
                for (const char then : characters) {
                    lines.push_back(QByteArray(1, first) + QByteArray(bytes - 1, then));
                    QByteArray alternating;
                    while (alternating.size() < bytes)
                        alternating += QByteArray(1, first) + then;
                    lines.push_back(alternating.left(bytes));
                }
            }
            const uint32_t options =
                PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | (autoPossess ? 0 : PCRE2_NO_AUTO_POSSESS);
            int error = 0;
            PCRE2_SIZE offset = 0;
            pcre2_code_8* code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(pattern),
                                                 PCRE2_ZERO_TERMINATED, options, &error, &offset, nullptr);
            ASSERT_NE(code, nullptr) << pattern;
            pcre2_match_data_8* data = pcre2_match_data_create_from_pattern_8(code, nullptr);
            pcre2_match_context_8* context = pcre2_match_context_create_8(nullptr);
            pcre2_set_match_limit_8(context, kLimit);
            for (const bool jit : {false, true}) {
                if (jit) {
                    ASSERT_EQ(pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE), 0) << pattern;
                }
                for (const QByteArray& line : lines) {
                    const auto* subject = reinterpret_cast<PCRE2_SPTR8>(line.constData());
                    const int rc =
                        jit ? pcre2_jit_match_8(code, subject, size_t(line.size()), 0, 0, data, context)
                            : pcre2_match_8(code, subject, size_t(line.size()), 0, 0, data, context);
                    EXPECT_NE(rc, PCRE2_ERROR_MATCHLIMIT)
                        << pattern << " on " << line.toStdString() << (jit ? " (JIT)" : "");
                }
            }
            pcre2_match_context_free_8(context);
            pcre2_match_data_free_8(data);
            pcre2_code_free_8(code);
        }
    }
}

// PCRE2 keeps a frame for each turn of a repeated group: over the longest line the shortcuts take
// for such a group, one of its turns alone, neither the JIT with the scan's stack of four megabytes
// nor the interpreter runs out of room, giving back every turn.
TEST(MatchWays, ARepeatedGroupsTurnsOverTheLongestLineTheShortcutsTakeFitPcre2sStack)
{
    struct Case
    {
        const char* pattern;
        const char* turn;
        const char* end;
    };
    const Case cases[] = {
        {"(\\d+\\.)+\\d+ms", "1.", "9mx s"},
        {"(\\w+ )+x!", "ab ", "x?!"},
        {"(?:ab)+c", "ab", "ac"},
    };
    for (const Case& c : cases) {
        const qint64 bytes = limitFreeBytes(c.pattern);
        ASSERT_GT(bytes, 1024) << c.pattern;
        ASSERT_LT(bytes, MatchWays::kEveryLine) << c.pattern;
        QByteArray line;
        while (line.size() + qsizetype(qstrlen(c.turn)) + qsizetype(qstrlen(c.end)) <= bytes)
            line += c.turn;
        line += c.end;
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code_8* code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(c.pattern), PCRE2_ZERO_TERMINATED,
                                             PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        ASSERT_NE(code, nullptr) << c.pattern;
        pcre2_match_data_8* data = pcre2_match_data_create_from_pattern_8(code, nullptr);
        pcre2_match_context_8* context = pcre2_match_context_create_8(nullptr);
        pcre2_jit_stack_8* stack = pcre2_jit_stack_create_8(32 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign_8(context, nullptr, stack);
        const auto* subject = reinterpret_cast<PCRE2_SPTR8>(line.constData());
        const int interpreted = pcre2_match_8(code, subject, size_t(line.size()), 0, 0, data, context);
        ASSERT_EQ(pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE), 0) << c.pattern;
        const int jitted = pcre2_jit_match_8(code, subject, size_t(line.size()), 0, 0, data, context);
        EXPECT_EQ(interpreted, PCRE2_ERROR_NOMATCH) << c.pattern;
        EXPECT_EQ(jitted, PCRE2_ERROR_NOMATCH) << c.pattern;
        pcre2_jit_stack_free_8(stack);
        pcre2_match_context_free_8(context);
        pcre2_match_data_free_8(data);
        pcre2_code_free_8(code);
    }
}

// The starts the chunk matcher tries per line, counted in the file's bytes: at the bytes a match
// may begin with, at each line's start for a code a ^ ties to them, at every byte for one that a
// leading .* ties there, as it reads each line from its start.
TEST(MatchWays, TheChunkMatchersStartsPerLineAreCountedFromTheFilesBytes)
{
    const QByteArray sample = QByteArray(R"({"ts":1,"trace":"e409","msg":"ok"})" "\n").repeated(50);
    const double bytesPerLine = double(sample.size()) / 50;
    struct Case
    {
        const char* pattern;
        double startsPerLine;
    };
    const Case cases[] = {
        {R"("trace":"[0-9a-f]{4}0000)", 10},
        {R"(^\{"ts")", 1},
        {R"(.*trace)", bytesPerLine},
    };
    for (const Case& c : cases) {
        const PatternScan scan = PatternScan::of(QString::fromUtf8(c.pattern), true, sample);
        ASSERT_TRUE(scan.chunk) << c.pattern;
        EXPECT_NEAR(MatchWays::of(scan, sample).chunkStartsPerLine, c.startsPerLine, 0.01) << c.pattern;
    }
}
