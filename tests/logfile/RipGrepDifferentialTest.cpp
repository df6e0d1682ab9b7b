#include "TestFiles.h"
#include "TestTargets.h"
#include "logfile/DynamicBuffer.h"

#include <QProcess>
#include <QStandardPaths>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>

// The library's own syntax ("RP") against ripgrep, which is built on the same crates: generated
// patterns of the Rust regex syntax, searched through the buffer as an analysis run searches, must
// find the lines rg finds, by number. A line is its text without its LF or CR LF (or the CR that
// ends the file), and the reference is `rg --crlf` matching each line on its own: on the same log
// with every line ended by CR LF, as rg --crlf takes off only a CR LF, and with --passthru, which
// keeps rg off its quick search of the whole buffer, where the CR before each LF is seen (\B
// stands between the two). SKELVANE_RG_PATTERNS sets how many patterns (the suite runs a few
// hundred), SKELVANE_RG_SEED the generator's seed.

namespace {

// A generator of the same numbers on every platform: the standard engine, and no distribution
// (their results are the library's own choice).
class Draw
{
public:
    explicit Draw(uint64_t seed) : mEngine(seed) {}
    int below(int n) { return int(mEngine() % uint64_t(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[below(int(N))]; }

private:
    std::mt19937_64 mEngine;
};

// Characters the log and the patterns share, so that patterns find lines: ASCII, letters whose
// case folds beyond ASCII (the Kelvin sign, long s, dotted I), two- to four-byte characters.
const char* const kCharacters[] = {"a",
                                   "b",
                                   "c",
                                   "e",
                                   "r",
                                   "o",
                                   "x",
                                   "k",
                                   "s",
                                   "E",
                                   "R",
                                   "O",
                                   "K",
                                   "S",
                                   "I",
                                   "0",
                                   "1",
                                   "2",
                                   "7",
                                   "9",
                                   " ",
                                   " ",
                                   "=",
                                   ":",
                                   "-",
                                   "_",
                                   "/",
                                   ",",
                                   "\t",
                                   "\xc3\xa9",
                                   "\xc3\x89",
                                   "\xe2\x82\xac",
                                   "\xc3\x9f",
                                   "\xe2\x84\xaa",
                                   "\xc5\xbf",
                                   "\xc4\xb0",
                                   "\xce\xa9",
                                   "\xe4\xb8\xad",
                                   "\xf0\x9f\x98\x80",
                                   "\xc2\xa0",
                                   "\xe2\x80\xa8"};
const char* const kWords[] = {"ERROR",
                              "error",
                              "Error",
                              "id=42",
                              "id=0x7f",
                              "user=jos\xc3\xa9",
                              "abc",
                              "ABC",
                              "took=12ms",
                              "ok",
                              "\xce\xa9mega",
                              "\xe2\x82\xac"
                              "12",
                              "k",
                              "9",
                              "x y",
                              "a-b"};

// A log of every kind of line: LF, CR LF, CR CR LF and a lone CR inside a line, NUL, bytes that are
// not UTF-8 (alone, cut short, a surrogate), empty lines, a few long lines (one past the searcher's
// first 64 KiB), and a last line ended by a CR alone.
QByteArray differentialLog()
{
    Draw draw(20260101);
    const QByteArray oddBytes[] = {"\xff", "\xc3",    "\xe2\x82", "\xed\xa0\x80", "\x80", QByteArray(1, '\0'),
                                   "\r",   "\xfe\xfe"};
    QByteArray log;
    for (int line = 0; line < 400; ++line) {
        QByteArray text;
        const int tokens = line == 110 ? 30000 : line % 97 == 13 ? 3000 + draw.below(9000) : draw.below(7);
        for (int t = 0; t < tokens; ++t) {
            if (draw.chance(8))
                text += draw.pick(oddBytes);
            else if (draw.chance(35))
                text += draw.pick(kWords);
            else
                text += draw.pick(kCharacters);
        }
        const int end = draw.below(100);
        text += end < 55 ? "\n" : end < 90 ? "\r\n" : end < 95 ? "\r\r\n" : " \n";
        log += text;
    }
    return log + "last ERROR x\r";
}

// The log as rg --crlf is to read it: each line ended by CR LF. rg reads `$` as `\r??$`, which
// takes a CR that ends a line's text (the first of a CR CR LF) and stands before it: such a text is
// given one more CR, which that `$` takes instead, as nothing else of the syntax matches a CR, so
// that `$` stands at the text's end alone.
QByteArray withCrLfEnds(const QByteArray& log)
{
    QByteArray out;
    qsizetype start = 0;
    while (start < log.size()) {
        qsizetype end = log.indexOf('\n', start);
        if (end < 0)
            end = log.size();
        qsizetype textEnd = end;
        if (textEnd > start && log[textEnd - 1] == '\r')
            --textEnd;
        out += log.mid(start, textEnd - start);
        if (textEnd > start && log[textEnd - 1] == '\r')
            out += '\r';
        out += "\r\n";
        start = end + 1;
    }
    return out;
}

// Patterns of the Rust regex syntax: literals and escapes, classes of every form, Unicode classes,
// every repeat greedy and lazy, groups of each kind, alternation, the anchors, flags on their own
// and on groups, and now and then a mistake the parser must refuse as rg's does.
class RustPatterns
{
public:
    explicit RustPatterns(uint64_t seed) : mDraw(seed) {}

    QString next()
    {
        mGroups = 0;
        QString pattern = alternation(2 + mDraw.below(2));
        if (mDraw.chance(15))
            pattern.prepend(flags());
        return pattern;
    }

private:
    QString alternation(int depth)
    {
        QString out = concatenation(depth);
        while (mDraw.chance(18))
            out += QLatin1Char('|') + concatenation(depth);
        return out;
    }

    QString concatenation(int depth)
    {
        QString out;
        const int items = 1 + mDraw.below(4);
        for (int i = 0; i < items; ++i) {
            QString item = atom(depth);
            if (mDraw.chance(30))
                item += repeat();
            out += item;
        }
        return out;
    }

    QString repeat()
    {
        static const char* const kinds[] = {"*", "+", "?", "{2}", "{1,}", "{0,2}", "{1,3}", "{3}", "{0}"};
        QString out = QString::fromLatin1(mDraw.pick(kinds));
        if (mDraw.chance(25))
            out += QLatin1Char('?');
        return out;
    }

    QString flags()
    {
        static const char* const sets[] = {"(?i)",  "(?m)",   "(?s)",  "(?x)",  "(?-m)", "(?U)",
                                           "(?is)", "(?i-m)", "(?-u)", "(?sm)", "(?x-i)"};
        return QString::fromLatin1(mDraw.pick(sets));
    }

    QString atom(int depth)
    {
        const int kind = mDraw.below(100);
        if (kind < 30)
            return literals();
        if (kind < 40)
            return escape();
        if (kind < 55)
            return perlOrUnicodeClass();
        if (kind < 68)
            return bracketClass();
        if (kind < 80)
            return anchor();
        if (kind < 84)
            return flags();
        if (kind < 85)
            return mistake();
        if (depth == 0)
            return literals();
        return group(depth - 1);
    }

    QString literals()
    {
        QString out;
        const int count = 1 + mDraw.below(3);
        for (int i = 0; i < count; ++i) {
            // A word or a character of the log; in (?x) a space is no character.
            const char* piece = mDraw.chance(40) ? mDraw.pick(kWords) : mDraw.pick(kCharacters);
            out += QString::fromUtf8(piece).replace(QLatin1Char('.'), QStringLiteral("\\."));
        }
        return out;
    }

    QString escape()
    {
        static const char* const escapes[] = {
            "\\.",         "\\-",         "\\[", "\\]",   "\\(",   "\\)",       "\\{",
            "\\}",         "\\*",         "\\+", "\\?",   "\\|",   "\\^",       "\\$",
            "\\\\",        "\\#",         "\\&", "\\~",   "\\x41", "\\x{e9}",   "\\u{20ac}",
            "\\U0001F600", "\\u00c9",     "\\t", "\\x00", "\\x7f", "\\x{212a}", "\\ ",
            "(?-u:\\xff)", "(?-u:\\xc3)", "\\f", "\\v",   "\\a",   "\\x20"};
        return QString::fromLatin1(mDraw.pick(escapes));
    }

    QString perlOrUnicodeClass()
    {
        static const char* const classes[] = {".",          ".",         "\\d",     "\\D",        "\\w",
                                              "\\W",        "\\s",       "\\S",     "\\pL",       "\\pN",
                                              "\\PL",       "\\p{Lu}",   "\\p{Ll}", "\\p{Greek}", "\\p{Han}",
                                              "\\P{Greek}", "\\p{Zs}",   "\\pP",    "\\p{Emoji}", "\\p{Any}",
                                              "\\p{^Lu}",   "(?-u:\\w)", "(?-u:.)", "(?-u:\\S)",  "\\p{Cc}"};
        return QString::fromLatin1(mDraw.pick(classes));
    }

    QString bracketClass()
    {
        static const char* const items[] = {"a-z",
                                            "A-Z",
                                            "0-9",
                                            "a",
                                            "e",
                                            "E",
                                            "\\d",
                                            "\\s",
                                            "\\W",
                                            "\\pL",
                                            "\\p{Greek}",
                                            "[:alpha:]",
                                            "[:^digit:]",
                                            "[:space:]",
                                            "[:punct:]",
                                            "\xc3\xa9-\xc3\xbc",
                                            "\\x00-\\x1f",
                                            "=",
                                            ":",
                                            "\\-",
                                            "\\]",
                                            "\\[",
                                            "^",
                                            "\xe2\x82\xac",
                                            "&&[^aeiou]",
                                            "--[b-d]",
                                            "~~[a-c]",
                                            "[0-5]",
                                            "\\x{80}-\\x{10ffff}",
                                            "\\t",
                                            "k",
                                            "\xe2\x84\xaa"};
        QString out = QStringLiteral("[");
        if (mDraw.chance(30))
            out += QLatin1Char('^');
        const int count = 1 + mDraw.below(3);
        for (int i = 0; i < count; ++i)
            out += QString::fromUtf8(mDraw.pick(items));
        return out + QLatin1Char(']');
    }

    QString anchor()
    {
        static const char* const anchors[] = {"^",      "$",      "\\A",     "\\z",     "\\b",      "\\B",
                                              "(?m:^)", "(?m:$)", "(?-m:^)", "(?-m:$)", "(?-u:\\b)"};
        return QString::fromLatin1(mDraw.pick(anchors));
    }

    QString group(int depth)
    {
        static const char* const opens[] = {
            "(", "(", "(?:", "(?i:", "(?s:", "(?-m:", "(?x:", "(?U:", "(?-i:"};
        const int kind = mDraw.below(10);
        QString open =
            kind == 9 ? QStringLiteral("(?P<g%1>").arg(++mGroups) : QString::fromLatin1(mDraw.pick(opens));
        return open + alternation(depth) + QLatin1Char(')');
    }

    // What the parser refuses, and what the line search refuses.
    QString mistake()
    {
        static const char* const mistakes[] = {"(",         ")",       "[",   "a{2,1}", "*",
                                               "\\p{Nope}", "(?P<>a)", "\\n", "\\r",    "(?<=a)",
                                               "\\1",       "a++",     "\\Q", "(?z)",   "\\x{110000}"};
        return QString::fromLatin1(mDraw.pick(mistakes));
    }

    Draw mDraw;
    int mGroups = 0;
};

// What rg says of a pattern: the numbers (1-based) of the lines it finds, or that it refuses the
// pattern, or that it failed.
struct RipgrepAnswer
{
    enum Kind { Lines, Refused, Failed };
    Kind kind = Failed;
    QList<qint64> lines;
    QString failure;
};

RipgrepAnswer ripgrepLines(const QString& pattern, const QString& path)
{
    QProcess rg;
    rg.start(QStringLiteral("rg"),
             {QStringLiteral("--no-config"), QStringLiteral("--text"), QStringLiteral("--crlf"),
              QStringLiteral("--encoding=none"), QStringLiteral("--passthru"),
              QStringLiteral("--line-number"), QStringLiteral("--no-filename"),
              QStringLiteral("--color=never"), QStringLiteral("--max-columns=1"), QStringLiteral("--regexp"),
              pattern, path});
    RipgrepAnswer answer;
    if (!rg.waitForFinished(60000) || rg.exitStatus() != QProcess::NormalExit || rg.exitCode() > 2) {
        answer.failure = QString::fromUtf8(rg.readAllStandardError()).simplified().left(200);
        return answer;
    }
    if (rg.exitCode() == 2) {
        answer.kind = RipgrepAnswer::Refused;
        return answer;
    }
    answer.kind = RipgrepAnswer::Lines;
    // With --passthru a line found is "N:", any other "N-".
    for (const QByteArray& line : rg.readAllStandardOutput().split('\n')) {
        qsizetype digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        if (digits > 0 && digits < line.size() && line[digits] == ':')
            answer.lines.append(line.left(digits).toLongLong());
    }
    return answer;
}

int fromEnvironment(const char* name, int otherwise)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : otherwise;
}

} // namespace

TEST(RipGrepDifferential, TheLibrarysOwnSyntaxFindsTheLinesRipgrepFinds)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("rg")).isEmpty())
        << "rg is the reference; scripts/setup.sh installs it";
    TestFiles files;
    const QByteArray log = differentialLog();
    const QString path = files.write(QStringLiteral("log.log"), log);
    const QString reference = files.write(QStringLiteral("crlf.log"), withCrLfEnds(log));
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));

    // Before the generated patterns, a few it seldom makes: `$` after a character or at a line's
    // start, where a line's text ends in a CR (of a line ended by CR CR LF).
    const QStringList chosen = {QStringLiteral("\\S$"), QStringLiteral("^$"), QStringLiteral("\\w(?m:$)")};
    const int count = int(chosen.size()) + fromEnvironment("SKELVANE_RG_PATTERNS", 300);
    RustPatterns patterns(uint64_t(fromEnvironment("SKELVANE_RG_SEED", 1)));
    int refused = 0;
    int finding = 0;
    int disagreeing = 0;
    int untold = 0;
    qint64 hits = 0;
    QStringList disagreements;
    for (int i = 0; i < count; ++i) {
        const QString pattern = i < chosen.size() ? chosen[i] : patterns.next();
        const RipgrepAnswer rg = ripgrepLines(pattern, reference);
        // rg 13 asserts on an empty match right after a CR, as the library's crates do (\z after
        // the CR of a CR CR LF line): there it tells nothing.
        if (rg.kind == RipgrepAnswer::Failed && rg.failure.contains(QStringLiteral("self.start <= end"))) {
            ++untold;
            continue;
        }
        TestTarget target(FileSearchTarget::RP);
        buffer.doParallelSearch(0, buffer.getMaxFileLine(), {pattern}, {&target}, nullptr);
        QList<qint64> found;
        for (const qint64 line : target.lineNumbers())
            found.append(line + 1);
        const bool agree = rg.kind == RipgrepAnswer::Lines     ? target.errors.isEmpty() && found == rg.lines
                           : rg.kind == RipgrepAnswer::Refused ? !target.errors.isEmpty()
                                                               : false;
        disagreeing += agree ? 0 : 1;
        if (!agree && disagreements.size() < 20) {
            const auto text = [](const QList<qint64>& lines) {
                QStringList numbers;
                for (const qint64 line : lines.mid(0, 12))
                    numbers.append(QString::number(line));
                return QStringLiteral("%1 lines (%2)").arg(lines.size()).arg(numbers.join(QLatin1Char(' ')));
            };
            const QString said = rg.kind == RipgrepAnswer::Lines     ? text(rg.lines)
                                 : rg.kind == RipgrepAnswer::Refused ? QStringLiteral("refuses it")
                                                                     : QStringLiteral("fails: ") + rg.failure;
            disagreements.append(
                QStringLiteral("%1: rg %2, ours %3")
                    .arg(pattern, said, target.errors.isEmpty() ? text(found) : target.errors.join(u' ')));
        }
        refused += rg.kind == RipgrepAnswer::Refused ? 1 : 0;
        finding += rg.lines.isEmpty() ? 0 : 1;
        hits += rg.lines.size();
    }
    // The generator must reach both sides of the comparison.
    EXPECT_GT(finding, count / 4);
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, count / 3);
    EXPECT_LT(untold, count / 10);
    EXPECT_TRUE(disagreements.isEmpty()) << qPrintable(disagreements.join(u'\n'));
    std::printf("%d patterns: %d found lines (%lld hits), %d refused by rg, %d rg could not tell, %d "
                "disagreements\n",
                count, finding, static_cast<long long>(hits), refused, untold, disagreeing);
}
