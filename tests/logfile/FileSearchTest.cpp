#include "logfile/FileSearch.h"
#include "PlainMatch.h"
#include "TestFiles.h"
#include "TestTargets.h"
#include "logfile/DynamicBuffer.h"
#include "platform/Exceptions.h"
#include "platform/OneProcessor.h"
#include "platform/Pcre2Bytes.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <future>
#include <limits>
#include <thread>

namespace {

QList<qint64> range(qint64 first, qint64 last)
{
    QList<qint64> result;
    for (qint64 i = first; i <= last; ++i)
        result.append(i);
    return result;
}

void run(DynamicBuffer& buffer, QList<TestTarget*> targets, const QStringList& patterns,
         searchStats* stats = nullptr)
{
    QList<FileSearchTarget*> searches(targets.begin(), targets.end());
    buffer.doParallelSearch(buffer.getMinFileLine(), buffer.getMaxFileLine(), patterns, searches, stats);
}

// As run, giving the message of the failure that ends the search; empty when none does.
QString failureOf(DynamicBuffer& buffer, QList<TestTarget*> targets, const QStringList& patterns)
{
    try {
        run(buffer, std::move(targets), patterns);
    } catch (const RuntimeException& e) {
        return e.message();
    }
    return {};
}

// The lines that match the pattern each on its own, and the lines the buffer's search finds.
QList<qint64> linesMatchingAlone(const LineList& lines, const QString& pattern)
{
    Pcre2Matcher matcher(Pcre2Regex::compile(pattern));
    QList<qint64> matching;
    for (const auto& line : lines)
        if (matcher.match(line->lineText))
            matching.append(line->lineNumber);
    return matching;
}

QList<qint64> linesFound(DynamicBuffer& buffer, const QString& pattern)
{
    QList<qint64> found;
    for (const auto& hit : buffer.doSearch(0, buffer.getMaxFileLine(), pattern, {}))
        found.append(hit->lineDesc->lineNumber);
    return found;
}

} // namespace

TEST(FileSearch, ChunkScanFindsExactlyTheLinesThatMatchAlone)
{
    // Mixed line ends, CRs inside lines and NUL bytes; each pattern must give the lines that match
    // on their own, whether it is scanned per chunk or per line.
    QByteArray bytes;
    // Seeded: a failure shows again on the next run.
    QRandomGenerator generator(20260311);
    QRandomGenerator* random = &generator;
    const QByteArray pieces[] = {"ERROR", "took=1234ms",       "x", "\r", "é",
                                 "(",     QByteArray(1, '\0'), " ", "ab", "\t"};
    for (int line = 0; line < 12000; ++line) {
        const int parts = random->bounded(0, 8);
        for (int i = 0; i < parts; ++i)
            bytes += pieces[random->bounded(0, 10)];
        bytes += random->bounded(0, 4) == 0 ? "\r\n" : "\n";
    }
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    const QString patterns[] = {
        QStringLiteral("ERROR"),     QStringLiteral("took=\\d{4}ms"), QStringLiteral("^x"),
        QStringLiteral("x$"),        QStringLiteral("\\s"),           QStringLiteral("é+"),
        QStringLiteral("^$"),        QStringLiteral("ab\\s+ab"),      QStringLiteral("[^a-z]x"),
        QStringLiteral("(?<!a)b"),   QStringLiteral("\\Ax"),          QStringLiteral(".\\z"),
        QStringLiteral("(?i)error"), QStringLiteral("\\x{0}"),
    };
    const LineList all = buffer.getLines(0, buffer.getMaxFileLine() - 1);
    ASSERT_EQ(all.size(), 12000);
    for (const QString& pattern : patterns) {
        EXPECT_EQ(linesFound(buffer, pattern), linesMatchingAlone(all, pattern)) << qPrintable(pattern);
    }
}

namespace {

// A log that holds what can make a shortcut of the scan differ from a plain match of each line:
// lines of 2-4 byte UTF-8, bytes that are not UTF-8 (alone, and sequences cut short), CR LF and
// lone CRs, NUL, lines over 16 KiB and 64 KiB, and hits on the first and last lines of chunks.
QByteArray mixedLog()
{
    QByteArray bytes;
    QRandomGenerator generator(20260412);
    const QByteArray pieces[] = {"ERROR",
                                 "timeout",
                                 "ab",
                                 "b",
                                 "x",
                                 " ",
                                 "\t",
                                 "\r",
                                 "\xff",
                                 "\xc3",
                                 "\xe2\x82",
                                 "\xc3\xa9",
                                 "\xe2\x82\xac",
                                 "\xe2\x84\xaa",
                                 "\xf0\x9f\x98\x80",
                                 QByteArray(1, '\0'),
                                 "12",
                                 "took=1234ms",
                                 "user=al",
                                 "ice",
                                 "a{,3}b",
                                 "xx y",
                                 "{ 2 , 3 }"};
    constexpr int kPieces = int(sizeof(pieces) / sizeof(pieces[0]));
    for (int line = 0; line < 12000; ++line) {
        if (line % 5000 == 0 || line % 5000 == 4999) {
            bytes += "\xff bad byte 7 ERROR here ab took=99ms";
        } else if (line == 3000) {
            // Past the chunk scan's longest line, a byte that is not UTF-8 before its match. (A long
            // line that holds most of a pattern's words but does not match makes a plain match of
            // it take a time that grows with its square: these hold them all.)
            bytes += "\xff" + QByteArray(20 * 1024, 'a') + " ERROR took=4321ms ab timeout";
        } else if (line == 7000 || line == 7002) {
            // Matched in runs of start positions.
            bytes += "\xff" + QByteArray(70000, 'x') + "ab ERROR timeout";
        } else if (line == 7001) {
            bytes += QByteArray(35000, 'y') + "\xc3\xa9" + QByteArray(35000, 'z') +
                     " ERROR ab user=bob took=5ms timeout";
        } else {
            const int parts = generator.bounded(0, 9);
            for (int i = 0; i < parts; ++i)
                bytes += pieces[generator.bounded(0, kPieces)];
        }
        bytes += generator.bounded(0, 4) == 0 ? "\r\n" : "\n";
    }
    return bytes + "\xff last ERROR";
}

// The patterns a shortcut could drop or change a hit of: a leading .* with and without (?s),
// anchors, alternations, classes, groups, repeats PCRE2 versions read otherwise, lookarounds.
const char* const kMixedPatterns[] = {
    "ERROR",
    ".*ERROR",
    "(?s).*ERROR",
    "(?s)(.*)ERROR",
    "(.*)ERROR (\\w+)",
    "^.*ERROR",
    ".*b",
    "(?s).*b(\\d)?",
    ".*?ab|timeout",
    ".*ERROR.*timeout",
    "(?s).*?(timeout|took)",
    ".{3}ERROR",
    "\\S+ ERROR",
    "[^x]ab",
    "user=(\\S+)",
    "(\\d+).*?(\\d+)ms",
    "took=\\d{4}ms",
    "a{,3}b",
    "x{2, 3}",
    "\\{ 2 , 3 \\}",
    "\\x00",
    "(?i)k",
    "ERROR$",
    "^ab",
    "ab|timeout",
    "\\bab\\b",
    "\\x{e9}+",
    "\\x{20ac}",
    "(?<=x)ab",
    ".*(?=ERROR)",
    "\\r",
    "\\s$",
};

enum class Shown { EveryLine, ValidLinesGroups, InvalidLinesGroups };

// One entry a line: its number, and its groups where asked for.
QStringList entries(const std::vector<HitLine>& lines, Shown shown)
{
    QStringList list;
    for (const HitLine& line : lines) {
        if ((shown == Shown::ValidLinesGroups && !line.valid) ||
            (shown == Shown::InvalidLinesGroups && line.valid))
            continue;
        QString entry = QString::number(line.number);
        for (qsizetype g = 0; shown != Shown::EveryLine && g + 1 < line.groups.size(); g += 2)
            entry += QStringLiteral(" %1-%2").arg(line.groups[g]).arg(line.groups[g + 1]);
        list.append(entry);
    }
    return list;
}

// The first entry where two lists differ, for a message that names it; empty where none does.
std::string firstDifference(const QStringList& found, const QStringList& expected)
{
    qsizetype at = 0;
    while (at < found.size() && at < expected.size() && found[at] == expected[at])
        ++at;
    if (at == found.size() && at == expected.size())
        return {};
    return QStringLiteral("found %1 hits, a plain match %2; first differ: found \"%3\", a plain match \"%4\"")
        .arg(found.size())
        .arg(expected.size())
        .arg(found.value(at), expected.value(at))
        .toStdString();
}

// Restricts the ways of the scan while it lives.
struct ScanWaysForTests
{
    explicit ScanWaysForTests(FileSearch::ScanWays ways) { FileSearch::setScanWaysForTests(ways); }
    ~ScanWaysForTests() { FileSearch::setScanWaysForTests(FileSearch::ScanWays::Any); }
};

const FileSearch::ScanWays kEveryWay[] = {FileSearch::ScanWays::Any, FileSearch::ScanWays::NeedlesOrLines,
                                          FileSearch::ScanWays::ChunkOrLines,
                                          FileSearch::ScanWays::LineByLine};

// Every way of the scan, on one processor and on several, and the library's PCRE2 mode find the
// lines of a plain match of each line alone, and on lines of UTF-8 its groups. jit: a plain match
// by the JIT (see PlainMatch).
void expectEveryWayFindsThePlainMatch(DynamicBuffer& buffer, const QByteArray& bytes, const QString& pattern,
                                      bool jit = false)
{
    const std::vector<HitLine> expected = plainMatchLines(bytes, pattern, jit);
    const auto check = [&](const TestTarget& target, const QString& where) {
        EXPECT_TRUE(target.errors.isEmpty()) << qPrintable(where) << qPrintable(target.errors.join(' '));
        const std::vector<HitLine> found = hitLines(target.results);
        for (const Shown shown : {Shown::EveryLine, Shown::ValidLinesGroups})
            EXPECT_EQ(firstDifference(entries(found, shown), entries(expected, shown)), std::string())
                << qPrintable(where) << " shown " << int(shown);
    };
    for (const bool onOne : {false, true}) {
        const OneProcessor pinned(onOne);
        for (const FileSearch::ScanWays ways : kEveryWay) {
            const ScanWaysForTests restricted(ways);
            TestTarget target;
            run(buffer, {&target}, {pattern});
            check(target, QStringLiteral("%1 on one %2 ways %3").arg(pattern).arg(onOne).arg(int(ways)));
        }
        TestTarget library(FileSearchTarget::RP_PCRE2);
        run(buffer, {&library}, {pattern});
        check(library, QStringLiteral("%1 library on one %2").arg(pattern).arg(onOne));
    }
}

} // namespace

// Each shortcut of the scan (needles looked for first, a needle that is the whole match, a chunk's
// match taken for its line's) must give the hits and groups a plain match of each line alone
// gives; the patterns are chosen where a shortcut could drop or change a hit.
TEST(FileSearch, EveryShortcutGivesTheHitsAndGroupsOfAPlainMatchOfEachLine)
{
    QByteArray bytes;
    QRandomGenerator generator(20260328);
    const QByteArray pieces[] = {"ERROR",    "error", "ErRoR",    "err", "timeout", "time",
                                 "ab",       "abc",   "b",        " ",   "x",       "\r",
                                 "\xff",     "\xc3",  "\xc3\xa9", "ok",  "OK",      "\xe2\x84\xaa",
                                 "\xc5\xbf", "1",     "23",       "ms",  "=",       "\t"};
    constexpr int kPieces = int(sizeof(pieces) / sizeof(pieces[0]));
    // Past two chunks, with hits in the first and last lines of each.
    for (int line = 0; line < 12000; ++line) {
        const int parts = generator.bounded(0, 9);
        for (int i = 0; i < parts; ++i)
            bytes += pieces[generator.bounded(0, kPieces)];
        if (line % 5000 == 0 || line % 5000 == 4999)
            bytes += "ERROR timeout ab";
        bytes += generator.bounded(0, 4) == 0 ? "\r\n" : "\n";
    }
    bytes += "last ERROR";
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    const QString patterns[] = {
        // Needles that are the whole match, alone and in alternations, a shorter one first.
        QStringLiteral("ERROR"),
        QStringLiteral("abc"),
        QStringLiteral("b"),
        QStringLiteral("ab|abc"),
        QStringLiteral("abc|ab"),
        QStringLiteral("timeout|time|err|ms"),
        QStringLiteral("(?i)error"),
        QStringLiteral("(?i)err|ok"),
        QStringLiteral("x=1"),
        // Needles that only lead to the engine.
        QStringLiteral("ERROR (\\w+)"),
        QStringLiteral("(ab|x)c"),
        QStringLiteral("a(b)?c|(ok)"),
        QStringLiteral("\\bab\\b"),
        QStringLiteral("\\d+ms"),
        QStringLiteral("(\\d+).*?(\\d+)ms"),
        QStringLiteral("^ERROR"),
        QStringLiteral("ERROR$"),
        QStringLiteral("\xe9+"),
        QStringLiteral("ab\\s+ab"),
        QStringLiteral("time(?=out)"),
        QStringLiteral("(?<=x)ab"),
        QStringLiteral("(?i)er+or\\s"),
        // A match ends at an earlier place of the text the pattern ends with than the line's last.
        QStringLiteral("a.?b"),
        QStringLiteral("ERROR.*ab"),
        // A match ends within a bound past a run it holds: the line is matched only up to the
        // nearest such bound, on lines of ASCII alone in the pattern's ASCII form.
        QStringLiteral("(\\w+).*ab(c|\\d)?\\s"),
        QStringLiteral("a.*time(out)?"),
        QStringLiteral(".*b(\\d)?"),
        QStringLiteral("(\\d+) .*ms \\w{2}."),
        QStringLiteral("(?i)er.*s"),
        // None: an empty alternative, a class, a K or S under (?i) (the Kelvin sign and the long s
        // match them), an option.
        QStringLiteral("ERROR|"),
        QStringLiteral("ab|\\d"),
        QStringLiteral("(?i)ok"),
        QStringLiteral("(?i)ms"),
        QStringLiteral("(?m)^ab"),
        QStringLiteral("x*"),
        QStringLiteral("[^a-z]b"),
        // Over a chunk \s takes the CR of a CR LF line, which its line's text does not hold.
        QStringLiteral("[x]\\s"),
    };
    ASSERT_EQ(buffer.lineIndex()->getMaxFileLine(), 12001);
    for (const QString& pattern : patterns) {
        // Groups in characters where the line is valid UTF-8.
        const std::vector<HitLine> expected = plainMatchLines(bytes, pattern);
        const std::vector<HitLine> found = hitLines(buffer.doSearch(0, buffer.getMaxFileLine(), pattern, {}));
        for (const Shown shown : {Shown::EveryLine, Shown::ValidLinesGroups})
            EXPECT_EQ(firstDifference(entries(found, shown), entries(expected, shown)), std::string())
                << qPrintable(pattern);
    }
}

// Every way of the scan (needles, the whole chunk, line by line, the long lines' runs of starts,
// the ASCII form), on one processor and on several, and the library's PCRE2 mode, find the lines
// of a plain match of each line alone, and on lines of UTF-8 its groups.
TEST(FileSearch, EveryWayOfTheScanFindsTheLinesAndGroupsOfAPlainMatchOfEachLine)
{
    const QByteArray bytes = mixedLog();
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (const char* text : kMixedPatterns)
        expectEveryWayFindsThePlainMatch(buffer, bytes, QString::fromUtf8(text));
}

// The settings at a pattern's start change what it matches, or only how it is run: every way of
// the scan and the library's PCRE2 mode match as a plain match does with each. PCRE2's JIT code
// called on its own reads neither (*NOTEMPTY) nor (*NOTEMPTY_ATSTART), which the JIT runs, so its
// reading of a byte that is not UTF-8 holds there, and (*NO_JIT) leaves none to call; a later
// start of the match is no start of the subject to (*NOTEMPTY_ATSTART).
TEST(FileSearch, EveryWayOfTheScanKeepsTheSettingsAtThePatternsStart)
{
    const QByteArray bytes = mixedLog();
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    const char* const patterns[] = {
        "(*NOTEMPTY)a*?b*?",
        "(*NOTEMPTY_ATSTART)a*?b*?",
        "(*NOTEMPTY).*",
        "(*NOTEMPTY_ATSTART).*",
        "(*NOTEMPTY_ATSTART)(?s).*?",
        "(*NOTEMPTY)(?:ERROR|x*)",
        "(*NOTEMPTY_ATSTART)\\bx*",
        "(*NO_JIT)ERROR",
        "(*NO_JIT)user=(\\S+)",
        "(*NO_JIT).*ERROR",
        "(*NO_START_OPT)b*?x",
        "(*NO_AUTO_POSSESS)\\S+\\h",
        "(*NO_DOTSTAR_ANCHOR).*ERROR",
        "(*LIMIT_MATCH=10000000)took=(\\d+)",
        "(*LIMIT_HEAP=1000000)(\\w+) ERROR",
        "(*LIMIT_DEPTH=100000)x+y",
        "(*UTF)ERROR",
        "(*UCP)\\w+ ERROR",
        "(*UCP)[[:alpha:]]{3}",
        "(*CR).b",
        "(*CR)(?x)ERROR#\r\\s",
        "(*LF)x.x",
        "(*CRLF)b.x",
        "(*ANYCRLF)ab.",
        "(*ANY)\\N{2}b",
        "(*NUL)b.x",
        "(*BSR_ANYCRLF)b\\R",
        "(*BSR_UNICODE)\\Rx",
        "(*UCP)(*NOTEMPTY_ATSTART)(*CR)\\w*?",
        "(*NOTEMPTY)(*NO_JIT)(*LIMIT_MATCH=1000000)b*",
    };
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        expectEveryWayFindsThePlainMatch(buffer, bytes, pattern,
                                         pattern.contains(QStringLiteral("NOTEMPTY")));
    }
}

// PCRE2 makes a repeat possessive where it takes the item after it to share no character with it,
// or to have to match: wrongly for \S, . or \N before \h, \v or \R (a non-breaking space is \S
// and \h), before an atomic group or a possessive repeat of a group that may match nothing, and at
// a group's end that a call goes on after. Every way of the scan and the library's PCRE2 mode
// find what the plain match, which makes no repeat possessive, finds; where a call goes on after a
// repeat, the JIT's plain match (PCRE2's interpreter ends the call's repeat there in any case).
TEST(FileSearch, EveryWayOfTheScanGivesBackWhatARepeatSharesWithTheItemAfterIt)
{
    QByteArray bytes;
    const QByteArray lines[] = {"ab\xc2\xa0"
                                "c",
                                "ab\xe2\x80\xa8",
                                "ab\xc2\x85",
                                "ab\x0b",
                                "rt",
                                "rrt",
                                "r-",
                                "xxaaa",
                                "ok ab c",
                                "x"};
    for (int i = 0; i < 3000; ++i)
        bytes += lines[i % std::size(lines)] + (i % 4 == 0 ? "\r\n" : "\n");
    struct Case
    {
        const char* pattern;
        bool jit;
    };
    const Case cases[] = {
        {"\\S+\\h", false},       {"(\\S+)\\v", false},        {"\\S+\\R", false},
        {".+\\R", false},          {"\\S+[\\h]\\w", false},     {"^r?(?:k)?+\\b", false},
        {"^[r]*(k)?+\\b", false},   {"^r?(?>(?:k)?)\\b", false}, {"(?:x(?R)?)a+", true},
    };
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("repeats.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (const Case& c : cases)
        expectEveryWayFindsThePlainMatch(buffer, bytes, QString::fromUtf8(c.pattern), c.jit);
}

// \C takes one byte, which may be the first of a character: a line cut short past a match of it
// ends in part of a character, which matches nothing, so the cut leaves room for the whole of it.
// A group that ends inside a character ends after it in the line's text.
TEST(FileSearch, EveryWayOfTheScanFindsTheLinesWhereASingleByteIsMatched)
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += i % 3 == 0 ? "x .a\n" : i % 3 == 1 ? "x .\xc3\xa9\n" : "x .\xe2\x82\xac\n";
    bytes += "x .\xf0\x9f\x98\x80\r\ny .\xe2\x82\xac.\xc3\xa9\n";
    const char* const patterns[] = {"\\.\\C",      "\\.\\C\\C",    "x \\.\\C{2}", "(\\.)\\C",
                                    "\\.\\C|y",    "\\.(?:\\C|z)", "\\C\\Cx",     "b\\C",
                                    "ERROR\\C{3}", "\\C{2}\\.\\C"};
    TestFiles files;
    for (const QByteArray& log : {bytes, mixedLog()}) {
        DynamicBuffer buffer(QFileInfo(files.write("bytes.log", log)));
        buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
        for (const char* text : patterns)
            expectEveryWayFindsThePlainMatch(buffer, log, QString::fromUtf8(text));
    }
}

namespace {

// One entry a line that matches: its number and its groups.
QStringList groupEntries(const std::vector<std::pair<qint64, QList<qsizetype>>>& lines)
{
    QStringList list;
    for (const auto& [number, groups] : lines) {
        QString entry = QString::number(number) + QLatin1Char(':');
        for (qsizetype g = 0; g + 1 < groups.size(); g += 2)
            entry += QStringLiteral(" %1-%2").arg(groups[g]).arg(groups[g + 1]);
        list.append(entry);
    }
    return list;
}

// The groups of every hit of each pattern, in process and in the library's PCRE2 mode, are those
// of a plain match of the line's bytes (by the JIT or the interpreter).
template <std::size_t N>
void expectTheGroupsOfThePlainMatch(const QByteArray& bytes, const char* const (&patterns)[N], bool jit)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("units.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        std::vector<std::pair<qint64, QList<qsizetype>>> expected;
        PlainMatch plain(pattern, jit);
        for (const PlainMatch::Line& line : plain.lines(bytes))
            expected.emplace_back(line.number, line.positions());
        ASSERT_FALSE(expected.empty()) << text;
        for (const qint64 engine : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
            TestTarget target(engine);
            run(buffer, {&target}, {pattern});
            EXPECT_TRUE(target.errors.isEmpty()) << text << " " << qPrintable(target.errors.join(' '));
            std::vector<std::pair<qint64, QList<qsizetype>>> found;
            for (const auto& hit : target.results) {
                QList<qsizetype> groups;
                for (int g = 0; hit->rxMatch && g < hit->rxMatch->groupCount(); ++g)
                    groups << hit->rxMatch->start(g) << hit->rxMatch->end(g);
                found.emplace_back(hit->lineDesc->lineNumber, groups);
            }
            EXPECT_EQ(firstDifference(groupEntries(found), groupEntries(expected)), std::string())
                << text << (engine == FileSearchTarget::PCRE2 ? " in process" : " library");
        }
    }
}

} // namespace

// \C takes a byte of the line, which may be part of a character, where a match of the decoded
// text would take a UTF-16 unit; on a line that is not UTF-8 the text's U+FFFD matches what the
// bytes do not. The library's PCRE2 mode finds its lines on the bytes, and its hits get the groups
// the in-process scan gives the same line: those of the bytes' match, an offset inside a character
// standing after it.
TEST(FileSearch, TheLibrarysHitsHaveTheGroupsOfTheScanWhereAByteIsMatchedOrALineIsNotUtf8)
{
    const QByteArray lines[] = {
        "x .a",
        "x .\xc3\xa9",
        "x .\xe2\x82\xac",
        "x .\xf0\x9f\x98\x80",
        "x .\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80 z",
        "\xc3\xa9 x .\xf0\x9f\x98\x80z",
        "x .\xff",
        "x .\xff\xc3\xa9",
        "x \xff.\xe2\x82\xacz",
        "\xc3 x .\xc3\xa9",
        "x .\xe2\x82 .\xe2\x82\xac",
        "ab \xf0\x9f\x98 x .\xf0\x9f\x98\x80",
    };
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\n";
    const char* const patterns[] = {
        "\\.\\C",     "(\\.\\C)(.*)",   "x(\\C{2})",        "\\.(\\C)",  "\\.(\\C{2})(\\C?)",
        "(\\C)\\C$",  "(\\C\\C)(.)",    "(?:(\\C)|q)\\.",   "(\\C{3})$", "\\.(\\C)+",
        "(?<c>\\C)z", "\\.(?:\\C|(z))", "(\\S+) \\.(\\S*)",
    };
    expectTheGroupsOfThePlainMatch(bytes, patterns, false);
}

// PCRE2 10.42 takes \p{^Lu}* before \D as possessive, so its code compiled as written, as a
// plain match compiles it, finds no "net id=" (the repeat takes the "=" for good); the scan, which
// compiles a pattern with a class of properties without that shortcut, matches it, as the
// pattern means. The library's hit on such a line takes the groups of its bytes, where a match of
// its text misses it.
TEST(FileSearch, ALibraryHitWhoseTextTheRematchMissesHasTheGroupsOfItsBytes)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("possessive.log", "net id=\nnet idA\nnet id\n")));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    const QString pattern = QStringLiteral("(*UCP)net id\\p{^Lu}*\\D");
    for (const qint64 engine : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
        TestTarget target(engine);
        run(buffer, {&target}, {pattern});
        EXPECT_TRUE(target.errors.isEmpty()) << qPrintable(target.errors.join(' '));
        QStringList found;
        for (const auto& hit : target.results)
            found << QStringLiteral("%1: %2-%3")
                         .arg(hit->lineDesc->lineNumber)
                         .arg(hit->rxMatch ? hit->rxMatch->start(0) : -1)
                         .arg(hit->rxMatch ? hit->rxMatch->end(0) : -1);
        EXPECT_EQ(found, QStringList({QStringLiteral("0: 0-7"), QStringLiteral("1: 0-7")}))
            << "engine " << engine;
    }
}

// A plain match and every way of the scan agree on the corners of PCRE2's syntax that a shortcut
// reads: verbs, quotes, comments, a moved match start, lookarounds and callouts.
TEST(FileSearch, EveryWayOfTheScanReadsTheCornersOfThePatternSyntaxAsPcre2Does)
{
    const QByteArray bytes = mixedLog() + "\nab\\Ecd\n(a)(b)\nx#y\r\n";
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    const char* const patterns[] = {
        // Verbs.
        "(*COMMIT)ERROR",
        "ab(*PRUNE)x|ERROR",
        "a(*SKIP)b|x",
        "ab(*ACCEPT)zzz",
        "(*MARK:m)took=\\d+",
        "(*FAIL)|timeout",
        "x(*THEN)y|ab",
        // Quotes and comments.
        "\\Qa{,3}\\E",
        "\\Q.*\\E|ab",
        "a\\Qb\\Ec|\\Qab\\\\E",
        "(?x) ERROR \\s # a comment\n took",
        "(?x)x\\#y",
        "E(?#c)RROR",
        "(?xx)[ab ]{2} c?",
        // The match start moved on.
        "ERROR \\Khere",
        "ab\\K",
        "(?<=a)b\\K",
        // Lookarounds.
        "(?<!b)x",
        "(?=.*took)ERROR",
        "x(?!x)",
        "(*nla:a)b",
        "(?<=\\d)ms",
        // Callouts.
        "(?C1)ab",
        "ERROR(?C\"x\")",
        // Groups read by number.
        "(?|(a)|(b))\\1",
        "(a)(?-1)(b)",
        "(?(?=ab)a|x)",
        "(?C\"x)\")(a)",
        "(*CR)(?x)#c\r(a)",
        // A repeat that allows none before the first characters.
        "a?",
        "q*\\d",
        "a{0,2}(b)",
    };
    for (const char* text : patterns)
        expectEveryWayFindsThePlainMatch(buffer, bytes, QString::fromUtf8(text));
}

// The groups of a hit on a line that is not UTF-8 are those of the match the scan found, their
// byte offsets turned into the decoded text's positions: not those of a match of the decoded text,
// where \S takes a replacement character. The library's hits, which come without groups, get those
// of the same match made again on the line's bytes.
TEST(FileSearch, TheGroupsOfAHitOnALineThatIsNotUtf8AreThoseOfThePlainMatch)
{
    const QByteArray bytes = mixedLog() + "\nx user=al\xffice ip=1 bytes=5 user=bob ip=2 bytes=777\n";
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("mixed.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    QStringList patterns;
    for (const char* text : kMixedPatterns)
        patterns.append(QString::fromUtf8(text));
    patterns.append(QStringLiteral("user=(\\S+) ip=\\S+ bytes=(\\d+)"));
    for (const QString& pattern : patterns) {
        for (const qint64 engine : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
            TestTarget target(engine);
            run(buffer, {&target}, {pattern});
            EXPECT_EQ(firstDifference(entries(hitLines(target.results), Shown::InvalidLinesGroups),
                                      entries(plainMatchLines(bytes, pattern), Shown::InvalidLinesGroups)),
                      std::string())
                << qPrintable(pattern) << (engine == FileSearchTarget::PCRE2 ? " in process" : " library");
        }
    }
}

TEST(FileSearch, InvalidUtf8NeitherStopsTheScanNorReachesTheText)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("f.log", "ok\nbad\xff\xfe ERROR id=7\n\xc3 ERROR\n")));
    const SearchResults hits =
        buffer.doSearch(0, buffer.getMaxFileLine(), QStringLiteral("ERROR id=(\\d)|ERROR"), {});
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0]->lineDesc->lineText, QStringLiteral("bad\uFFFD\uFFFD ERROR id=7"));
    EXPECT_EQ(hits[0]->rxMatch->subString(1), QStringLiteral("7"));
    EXPECT_EQ(hits[0]->rxMatch->start(0), 6);
    EXPECT_EQ(hits[1]->lineDesc->lineNumber, 2);
}

TEST(FileSearch, SinglePatternSearch)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("f.log", "a id=1 id=2\nnone\nb id=3\r\nabcabc\n")));
    const SearchResults hits = buffer.doSearch(0, buffer.getMaxFileLine(), QStringLiteral("id=(\\d)"), {});
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0]->lineDesc->lineNumber, 0);
    EXPECT_EQ(hits[0]->rxMatch->subString(1), QStringLiteral("1"));
    EXPECT_EQ(hits[1]->lineDesc->lineText, QStringLiteral("b id=3"));
    EXPECT_EQ(hits[1]->lineDesc->filePosition, 17);
    EXPECT_NE(hits[0]->lineDesc.get(), buffer.getLines(0, 0).front().get());

    const SearchResults replaced =
        buffer.doSearch(0, buffer.getMaxFileLine(), QStringLiteral("abc"), QStringLiteral("X"));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0]->lineDesc->lineText, QStringLiteral("Xabc"));
    EXPECT_FALSE(replaced[0]->rxMatch);
    EXPECT_EQ(buffer.getLines(3, 3).front()->lineText, QStringLiteral("abcabc"));

    EXPECT_TRUE(buffer.doSearch(3, 2, QStringLiteral("a"), {}).isEmpty());
    EXPECT_EQ(buffer.doSearch(1, 2, QStringLiteral("."), {}).size(), 2);
}

// A replacement PCRE2 cannot put in ends the search with PCRE2's message, and no hit comes back,
// also where earlier lines were replaced.
TEST(FileSearch, AReplacementThatFailsEndsTheSinglePatternSearch)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("f.log", "disk=sda\nnone\nnet=eth0\ndisk=sdb\n")));
    const struct
    {
        const char* pattern;
        const char* replacement;
        const char* message;
    } cases[] = {
        {"(disk)|(net)", "[$1]", "requested value is not set"},
        {"disk", "$9", "unknown substring"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        QStringList errors;
        try {
            const SearchResults hits =
                buffer.doSearch(0, buffer.getMaxFileLine(), QString::fromLatin1(c.pattern),
                                QString::fromLatin1(c.replacement), &errors);
            ADD_FAILURE() << hits.size() << " hits";
        } catch (const RegexException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(FileSearch, PatternAndMatchErrorsAreReported)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("f.log", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac\n")));
    try {
        buffer.doSearch(0, 1, QStringLiteral("ab(c"), {});
        FAIL() << "a bad pattern compiled";
    } catch (const RegexException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing closing parenthesis")));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("at offset 4")));
    }
    // A match error is no error of the pattern: the line counts as not matched.
    QStringList errors;
    EXPECT_TRUE(buffer.doSearch(0, 1, QStringLiteral("(*LIMIT_MATCH=5)(*NO_START_OPT)(a+)+b"), {}, &errors)
                    .isEmpty());
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("1 line could not be searched: match limit exceeded (at line 1)")});

    // A pattern that does not compile ends the whole search, whichever search holds it.
    for (const int at : {0, 1, 2}) {
        TestTarget searches[3];
        QStringList patterns{QStringLiteral("c$"), QStringLiteral("a"), QStringLiteral("$")};
        patterns[at] = QStringLiteral("((");
        try {
            run(buffer, {&searches[0], &searches[1], &searches[2]}, patterns);
            ADD_FAILURE() << "a bad pattern compiled, at " << at;
        } catch (const RegexException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("missing closing parenthesis"))) << at;
        }
        for (const TestTarget& search : searches) {
            EXPECT_TRUE(search.results.isEmpty()) << at;
            EXPECT_TRUE(search.errors.isEmpty()) << at;
        }
    }
    TestTarget limited;
    TestTarget good;
    run(buffer, {&limited, &good},
        {QStringLiteral("(*LIMIT_MATCH=5)(*NO_START_OPT)(a+)+b"), QStringLiteral("c$")});
    EXPECT_EQ(limited.errors,
              QStringList{QStringLiteral("1 line could not be searched: match limit exceeded (at line 1)")});
    EXPECT_TRUE(limited.results.isEmpty());
    EXPECT_EQ(good.results.size(), 1);
    EXPECT_TRUE(good.errors.isEmpty());
}

TEST(FileSearch, ALineAMatchFailsOnCountsAsNotMatchedAndTheSearchGoesOn)
{
    // PCRE2 gives up on forty letters a and "bc" at its match limit, under each pattern: the second
    // is searched a chunk at a time, where the failure sends the chunk's rest line by line; the
    // third only on the lines that hold one of its needles "c" and "ok".
    const QByteArray runaway = QByteArray(40, 'a') + "bc\n";
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("f.log", "ok 0\n" + runaway + "ok 2\nBEGIN\n" + runaway +
                                                            "ok 5\nEND\n" + runaway + "ok 8\n")));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    const QString anchored = QStringLiteral("(a+)+$|ok");
    const QString chunked = QStringLiteral("(a|aa)+c|[o][k]");
    const QString needles = QStringLiteral("(a|aa)+c|ok");
    const QString all =
        QStringLiteral("3 lines could not be searched: match limit exceeded (first at line 2)");
    struct Case
    {
        const char* name;
        qint64 engine;
        QString pattern;
        QList<QStringList> nodes;
        QList<qint64> hits;
        QString notice;
    };
    const Case cases[] = {
        {"line by line", FileSearchTarget::PCRE2, anchored, {}, {0, 2, 5, 8}, all},
        {"a chunk at a time", FileSearchTarget::PCRE2, chunked, {}, {0, 2, 5, 8}, all},
        {"needles first", FileSearchTarget::PCRE2, needles, {}, {0, 2, 5, 8}, all},
        // A line without any of the pattern's needles cannot match, but its own match from its
        // start reaches the limit before it fails: the line could not be searched.
        {"no needle", FileSearchTarget::PCRE2, QStringLiteral("(a|aa)+x|ok"), {}, {0, 2, 5, 8}, all},
        {"no needle, the library's PCRE2",
         FileSearchTarget::RP_PCRE2,
         QStringLiteral("(a|aa)+x|ok"),
         {},
         {0, 2, 5, 8},
         all},
        {"the library's PCRE2", FileSearchTarget::RP_PCRE2, anchored, {}, {0, 2, 5, 8}, all},
        {"extra lines", FileSearchTarget::PCRE2, chunked, {{"linep", "1"}}, {0, 1, 2, 3, 5, 6, 8}, all},
        // Only the lines a window lets the match reach count.
        {"line window",
         FileSearchTarget::PCRE2,
         anchored,
         {{"linew", "1", "3"}},
         {0, 2},
         QStringLiteral("1 line could not be searched: match limit exceeded (at line 2)")},
        {"anchor window",
         FileSearchTarget::PCRE2,
         chunked,
         {{"anchw", "BEGIN", "END"}},
         {5},
         QStringLiteral("1 line could not be searched: match limit exceeded (at line 5)")},
        // An anchor pattern that fails on a line does not open the window there.
        {"failing anchor",
         FileSearchTarget::PCRE2,
         QStringLiteral("ok"),
         {{"anchw", "(a+)+$|BEGIN", "END"}},
         {5},
         QStringLiteral("2 lines could not be searched: match limit exceeded (first at line 2)")},
    };
    for (const Case& c : cases) {
        TestTarget target(c.engine);
        for (const QStringList& node : c.nodes)
            target.add(node.value(0), node.value(1), node.value(2));
        TestTarget other;
        run(buffer, {&target, &other}, {c.pattern, QStringLiteral("^ok")});
        EXPECT_EQ(target.lineNumbers(), c.hits) << c.name;
        EXPECT_EQ(target.errors, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.name;
        EXPECT_EQ(other.lineNumbers(), (QList<qint64>{0, 2, 5, 8})) << c.name;
        EXPECT_TRUE(other.errors.isEmpty()) << c.name;
    }
    QStringList errors;
    EXPECT_EQ(buffer.doSearch(0, buffer.getMaxFileLine(), chunked, {}, &errors).size(), 4);
    EXPECT_EQ(errors, QStringList{all});
}

TEST(FileSearch, LineWindowsAnchorWindowsAndExtraLines)
{
    TestFiles files;
    const QString path = files.write("f.log", "a\nBEGIN x\nb\nEND y\nc\nBEGIN END\nd\n");
    DynamicBuffer buffer{QFileInfo(path)};
    struct Node
    {
        const char* type;
        const char* amount;
        const char* inputBase;
    };
    struct Case
    {
        const char* name;
        QList<Node> nodes;
        QList<qint64> tried;
    };
    const Case cases[] = {
        {"no windows", {{"d2h", "", ""}}, range(0, 6)},
        {"line window 1..-1", {{"linew", "1", "-1"}}, range(0, 6)},
        {"line window 3..5", {{"linew", "3", "5"}}, {2, 3, 4}},
        {"line window 10..5", {{"linew", "10", "5"}}, {}},
        {"line window from 0", {{"linew", "0", "2"}}, {0, 1}},
        {"anchor window", {{"anchw", "BEGIN", "END"}}, {1, 2, 5, 6}},
        // The anchor is evaluated again at each node after it: "BEGIN END" opens the region, then
        // closes it again, then opens it again.
        {"anchor then another node", {{"anchw", "BEGIN", "END"}, {"d2h", "", ""}}, {1, 2}},
        {"anchor then two nodes",
         {{"anchw", "BEGIN", "END"}, {"d2h", "", ""}, {"upp", "", ""}},
         {1, 2, 5, 6}},
        {"anchor without end", {{"anchw", "BEGIN", ""}}, range(1, 6)},
        {"line window before anchor", {{"linew", "1", "2"}, {"anchw", "BEGIN", "END"}}, {0, 1}},
        {"anchor before line window", {{"anchw", "BEGIN", "END"}, {"linew", "7", "7"}}, {1, 2, 5, 6}},
        {"two line windows", {{"linew", "1", "1"}, {"linew", "6", "7"}}, {0, 5, 6}},
    };
    for (const Case& c : cases) {
        TestTarget target;
        for (const Node& node : c.nodes)
            target.add(QString::fromLatin1(node.type), QString::fromLatin1(node.amount),
                       QString::fromLatin1(node.inputBase));
        run(buffer, {&target}, {QStringLiteral(".*")});
        EXPECT_EQ(target.lineNumbers(), c.tried) << c.name;
        EXPECT_TRUE(target.errors.isEmpty()) << c.name;
        for (const auto& node : target.nodes)
            EXPECT_FALSE(node->inAnchorWindow) << c.name;
    }
}

TEST(FileSearch, AnAnchorPatternThatDoesNotCompileIsToldOnlyWhereItIsNeeded)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("f.log", "x\nBEGIN\nx\n")));
    struct Case
    {
        const char* name;
        QString start;
        QString end;
        QList<qint64> others;
        QString message;
    };
    const Case cases[] = {
        // Needed at once: the file search ends at the first line, before the other search's turn.
        {"a start pattern",
         QStringLiteral("(("),
         QStringLiteral("END"),
         {},
         QStringLiteral("Anchor window pattern does not compile: missing closing parenthesis at offset 2 of "
                        "the start pattern ((; the file search stopped at line 1")},
        // Needed at the evaluation after the window opened, on the next line.
        {"an end pattern",
         QStringLiteral("BEGIN"),
         QStringLiteral("("),
         {0, 1},
         QStringLiteral("Anchor window pattern does not compile: missing closing parenthesis at offset 1 of "
                        "the end pattern (; the file search stopped at line 3")},
        // Never needed: no window opens.
        {"an end pattern, the start on no line",
         QStringLiteral("NOWHERE"),
         QStringLiteral("("),
         {0, 1, 2},
         QString()},
    };
    for (const Case& c : cases) {
        TestTarget anchored;
        TestNode* anchor = anchored.add(QStringLiteral("anchw"), c.start, c.end);
        // Left open by some other search: every search starts with the windows closed.
        anchor->inAnchorWindow = true;
        TestTarget other;
        QString thrown;
        try {
            run(buffer, {&anchored, &other}, {QStringLiteral("x"), QStringLiteral(".")});
        } catch (const NilObjectException& e) {
            thrown = e.message();
        }
        EXPECT_EQ(thrown, c.message) << c.name;
        EXPECT_TRUE(anchored.errors.isEmpty()) << c.name;
        EXPECT_TRUE(other.errors.isEmpty()) << c.name;
        EXPECT_TRUE(anchored.results.isEmpty()) << c.name;
        EXPECT_EQ(other.lineNumbers(), c.others) << c.name;
        EXPECT_FALSE(anchor->inAnchorWindow) << c.name;
        EXPECT_EQ(anchored.finished, 1) << c.name;
    }
}

TEST(FileSearch, ExtraLinesAndReplacements)
{
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; i < 40; ++i)
        bytes += (i == 10 || i == 20 || i == 25 || i == 26 || i == 38 ? "hit " : "line ") +
                 QByteArray::number(i) + '\n';
    DynamicBuffer buffer(QFileInfo(files.write("f.log", bytes)));

    TestTarget extra;
    extra.add(QStringLiteral("linep"), QStringLiteral("2"));
    TestTarget extraInWindow;
    extraInWindow.add(QStringLiteral("linew"), QStringLiteral("1"), QStringLiteral("-1"));
    extraInWindow.add(QStringLiteral("linep"), QStringLiteral("2"));
    TestTarget replaced(FileSearchTarget::PCRE2, QStringLiteral("HIT"));
    replaced.add(QStringLiteral("linep"), QStringLiteral("2"));
    TestTarget zero;
    zero.add(QStringLiteral("linep"), QStringLiteral("0"));
    run(buffer, {&extra, &extraInWindow, &replaced, &zero},
        {QStringLiteral("hit"), QStringLiteral("hit"), QStringLiteral("hit"), QStringLiteral("hit")});

    const QList<qint64> expected{10, 11, 12, 20, 21, 22, 25, 26, 26, 27, 28, 38, 39};
    EXPECT_EQ(extra.lineNumbers(), expected);
    EXPECT_EQ(extraInWindow.lineNumbers(), expected);
    EXPECT_TRUE(extra.results[0]->rxMatch);
    EXPECT_FALSE(extra.results[1]->rxMatch);
    EXPECT_EQ(replaced.lineNumbers(), (QList<qint64>{10, 20, 25, 26, 38}));
    EXPECT_EQ(replaced.texts().front(), QStringLiteral("HIT 10"));
    EXPECT_EQ(zero.lineNumbers(), (QList<qint64>{10, 20, 25, 26, 38}));
}

TEST(FileSearch, ChunksCountersCopiesAndCancel)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 12000)));
    TestTarget every;
    TestTarget seven;
    TestTarget noPattern;
    searchStats stats;
    stats.enabled = true;
    run(buffer, {&every, &seven}, {QStringLiteral("line"), QStringLiteral("^line 7$")}, &stats);
    EXPECT_EQ(every.lineNumbers(), range(0, 11999));
    EXPECT_EQ(stats.lineCnt, 12000);
    EXPECT_EQ(stats.totalRegexOps, 24000);
    ASSERT_EQ(seven.results.size(), 1);
    EXPECT_NE(seven.results[0]->lineDesc.get(), every.results[7]->lineDesc.get());

    searchStats off;
    TestTarget again;
    run(buffer, {&again}, {QStringLiteral("line")}, &off);
    EXPECT_EQ(off.lineCnt, 0);
    EXPECT_EQ(off.totalRegexOps, 0);

    // A cancel given before the call is not undone by it.
    buffer.setKillSearch(1);
    TestTarget cancelled;
    run(buffer, {&cancelled}, {QStringLiteral("line")});
    EXPECT_TRUE(cancelled.results.isEmpty());
    EXPECT_EQ(buffer.getKillSearch(), 1);
    buffer.setKillSearch(0);

    TestTarget none;
    buffer.doParallelSearch(10, 5, {QStringLiteral("line")}, {&none}, nullptr);
    EXPECT_TRUE(none.results.isEmpty());
    buffer.doParallelSearch(0, 0, {}, {}, nullptr);
}

TEST(FileSearch, EveryRunEndsWithTheHitListTrimmed)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.numbered("f.log", 12000)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    struct Case
    {
        const char* name;
        qint64 type;
        QStringList patterns;
        qint64 first;
        qint64 last;
        bool killed;
        qsizetype hits;
        bool fails; // the call ends with a failure
    };
    const Case cases[] = {
        {"many hits", FileSearchTarget::PCRE2, {QStringLiteral("line")}, 0, 11999, false, 12000, false},
        {"a slice", FileSearchTarget::PCRE2, {QStringLiteral("line 1")}, 5000, 11999, false, 2000, false},
        {"many hits of the library",
         FileSearchTarget::RP,
         {QStringLiteral("line")},
         0,
         11999,
         false,
         12000,
         false},
        {"cancelled before the call",
         FileSearchTarget::PCRE2,
         {QStringLiteral("line")},
         0,
         11999,
         true,
         0,
         false},
        {"library cancelled before the call",
         FileSearchTarget::RP,
         {QStringLiteral("line")},
         0,
         11999,
         true,
         0,
         false},
        {"pattern does not compile",
         FileSearchTarget::PCRE2,
         {QStringLiteral("((")},
         0,
         11999,
         false,
         0,
         true},
        {"no pattern", FileSearchTarget::PCRE2, {}, 0, 11999, false, 0, false},
        {"no pattern for the library", FileSearchTarget::RP, {}, 0, 11999, false, 0, true},
        {"empty range", FileSearchTarget::PCRE2, {QStringLiteral("line")}, 10, 5, false, 0, false},
    };
    for (const Case& c : cases) {
        TestTarget target(c.type);
        buffer.setKillSearch(c.killed ? 1 : 0);
        bool failed = false;
        try {
            buffer.doParallelSearch(c.first, c.last, c.patterns, {&target}, nullptr);
        } catch (const RuntimeException&) {
            failed = true;
        }
        buffer.setKillSearch(0);
        EXPECT_EQ(target.finished, 1) << c.name;
        EXPECT_EQ(target.results.size(), c.hits) << c.name;
        EXPECT_EQ(target.results.capacity(), target.results.size()) << c.name;
        EXPECT_EQ(failed, c.fails) << c.name;
        EXPECT_TRUE(target.errors.isEmpty()) << c.name;
    }

    const SearchResults single = buffer.doSearch(0, 11999, QStringLiteral("line"), {});
    EXPECT_EQ(single.size(), 12000);
    EXPECT_EQ(single.capacity(), single.size());
}

TEST(FileSearch, LeadingIntegers)
{
    struct Case
    {
        const char* text;
        qint64 value;
    };
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    const Case cases[] = {{"12", 12},
                          {" 7 ", 7},
                          {"-1", -1},
                          {"12x", 12},
                          {"x", 0},
                          {"", 0},
                          {"+3", 3},
                          // Numbers past 64 bits stop at the largest amount instead of wrapping.
                          {"9223372036854775807", kMost},
                          {"9223372036854775808", kMost},
                          {"99999999999999999999999", kMost},
                          {"-99999999999999999999999", -kMost}};
    for (const Case& c : cases)
        EXPECT_EQ(FileSearch::leadingInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

namespace {

// A generated log made awkward: some lines end in CR LF, some hold invalid UTF-8 or two-byte
// characters, and the last line has no line end (or ends in a lone CR).
QByteArray awkwardLog(const QString& folder, bool lastCr)
{
    const QString generated = folder + QStringLiteral("/generated.log");
    // Started from a thread of its own: the child borrows the memory of the thread that starts it
    // until it executes, and the thread sanitizer loses that thread's ordering of its later writes.
    std::atomic<bool> finished{false};
    std::thread([&] {
        QProcess loggen;
        loggen.start(QStringLiteral(SKELVANE_LOGGEN), {generated, QStringLiteral("--lines=30000")});
        finished = loggen.waitForFinished(60000);
    }).join();
    EXPECT_TRUE(finished);
    QFile file(generated);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QByteArray bytes;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i % 11 == 3)
            line.insert(30, "\xff\xfe");
        if (i % 13 == 5)
            line.append(" caf\xc3\xa9 ERROR");
        bytes += line;
        bytes += i % 7 == 0 ? "\r\n" : "\n";
    }
    bytes += "9 last line ERROR";
    if (lastCr)
        bytes += '\r';
    return bytes;
}

struct OracleLine
{
    qint64 number;
    QString text;
    QString group1;
};

// Every line as the application reads it, matched on its own by a plain match: its text and group 1.
QList<OracleLine> oracle(const QByteArray& bytes, const QString& pattern)
{
    PlainMatch plain(pattern);
    QList<OracleLine> expected;
    for (const PlainMatch::Line& line : plain.lines(bytes)) {
        const qint64 from = line.groups.size() > 2 ? line.groups[2] : -1;
        expected.append(
            {line.number, QString::fromUtf8(line.bytes),
             from < 0 ? QString() : QString::fromUtf8(line.bytes.mid(from, line.groups[3] - from))});
    }
    return expected;
}

} // namespace

TEST(FileSearch, ChunkScanOfPatternsThatNeverGiveBackMissesNoLine)
{
    // Over a chunk, a possessive repeat, an atomic group or a lookaround whose capture is read later
    // takes the line end and the lines next to it and never gives them back: the line that matches
    // on its own must still be found.
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("edges.log", "ab\nac\nzz\nab c\r\n\n ac \nc last\naba")));
    const QString patterns[] = {
        QStringLiteral(R"(a[^z]*+(?<=c))"),
        QStringLiteral(R"([\s\S]*+(?<=c))"),
        QStringLiteral(R"(\D++(?<=c))"),
        QStringLiteral(R"(a[^z]{0,9}+(?<=c))"),
        QStringLiteral(R"((?>a[^z]*)(?<=c))"),
        QStringLiteral(R"((?=([^z]*))\1(?<=c))"),
        QStringLiteral(R"((?=(a[^z]*))\g1(?<=c))"),
        QStringLiteral(R"(a[^z]*(?<=c))"),
        QStringLiteral(R"((?<=(\s)a|(a))b\2)"),
    };
    const LineList all = buffer.getLines(0, buffer.getMaxFileLine() - 1);
    for (const QString& pattern : patterns) {
        const QList<qint64> expected = linesMatchingAlone(all, pattern);
        ASSERT_FALSE(expected.isEmpty()) << qPrintable(pattern);
        EXPECT_EQ(linesFound(buffer, pattern), expected) << qPrintable(pattern);
    }
}

TEST(FileSearch, BothEnginesAgreeWithAPlainLineByLineOracle)
{
    const QString patterns[] = {
        QStringLiteral("ERROR"),
        QStringLiteral("ERROR$"),
        QStringLiteral("^\\d"),
        QStringLiteral("took=(\\d{4})ms"),
        QStringLiteral("(?i)error"),
        QStringLiteral("caf\u00e9"),
        QStringLiteral("(DEBUG|WARN) \\[T(\\d+)\\]"),
        QStringLiteral("timeout|handshake|drained"),
    };
    for (bool lastCr : {false, true}) {
        TestFiles files;
        const QByteArray bytes = awkwardLog(files.path(QString()), lastCr);
        DynamicBuffer buffer(QFileInfo(files.write("awkward.log", bytes)));
        buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
        for (const QString& pattern : patterns) {
            const QList<OracleLine> expected = oracle(bytes, pattern);
            ASSERT_FALSE(expected.isEmpty()) << qPrintable(pattern);
            // The in-process scan twice: records made later from the file, and made from the chunk
            // while the scan has it.
            struct Engine
            {
                qint64 type;
                bool recordsOnScan;
            };
            for (const Engine engine :
                 {Engine{FileSearchTarget::PCRE2, false}, Engine{FileSearchTarget::PCRE2, true},
                  Engine{FileSearchTarget::RP, false}, Engine{FileSearchTarget::RP_PCRE2, false}}) {
                TestTarget target(engine.type);
                target.recordsHits = engine.recordsOnScan;
                run(buffer, {&target}, {pattern});
                const QString where = QStringLiteral("%1 engine %2 records on scan %3 last CR %4")
                                          .arg(pattern)
                                          .arg(engine.type)
                                          .arg(engine.recordsOnScan)
                                          .arg(lastCr);
                if (engine.recordsOnScan) {
                    for (qsizetype b = 0; b < target.results.blockCount(); ++b)
                        ASSERT_TRUE(target.results.block(b).recordsMade()) << qPrintable(where);
                }
                EXPECT_TRUE(target.errors.isEmpty()) << qPrintable(where);
                ASSERT_EQ(target.results.size(), expected.size()) << qPrintable(where);
                for (qsizetype i = 0; i < expected.size(); ++i) {
                    const auto hit = target.results[i];
                    ASSERT_EQ(hit->lineDesc->lineNumber, expected[i].number) << qPrintable(where);
                    ASSERT_EQ(hit->lineDesc->lineText, expected[i].text) << qPrintable(where);
                    // Texts that share a buffer still end in a zero, as every text does.
                    const QString& text = hit->lineDesc->lineText;
                    ASSERT_EQ(text.utf16()[text.size()], 0) << qPrintable(where);
                    ASSERT_TRUE(hit->rxMatch) << qPrintable(where);
                    ASSERT_EQ(hit->rxMatch->subString(1), expected[i].group1) << qPrintable(where);
                }
            }
        }
    }
}

// Alone on one processor the search takes the lines where the file is mapped; on several it reads
// them. Both tell a file cut short since it was indexed.
TEST(FileSearch, ASearchOnOneProcessorOfAFileCutShortEndsWithAReadErrorNotAFault)
{
    TestFiles files;
    const QString path = files.numbered("f.log", 60000);
    DynamicBuffer buffer{QFileInfo(path)};
    ASSERT_TRUE(QFile::resize(path, 1000));
    const OneProcessor pinned(true);
    TestTarget inProcess;
    EXPECT_TRUE(failureOf(buffer, {&inProcess}, {QStringLiteral("line")})
                    .contains(QStringLiteral("shorter than when it was indexed")));
    EXPECT_TRUE(inProcess.errors.isEmpty());
    EXPECT_LT(inProcess.results.size(), 60000);
    for (const auto& hit : inProcess.results)
        EXPECT_TRUE(hit->lineDesc->lineText.startsWith(QStringLiteral("line")));
}

namespace {

// Moves the lines from the one that is first up to the one that is end on by one byte, writing the
// file over in place: the stretch keeps its size, every other line and chunk end stays where it was.
void shiftLinesInPlace(const QString& path, QByteArray& bytes, const char* first, const char* end)
{
    const qsizetype from = bytes.indexOf(first);
    const qsizetype to = bytes.indexOf(end);
    QByteArray moved = bytes.mid(from, to - from);
    moved = "x" + moved.left(moved.size() - 2) + "\n";
    bytes.replace(from, moved.size(), moved);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

// Rare hits are found without a look at every line: the lines of a hit are checked against the
// bytes, so a stretch written over in place in the middle of a chunk still fails the search instead
// of giving pieces of the new lines as hits.
TEST(FileSearch, AStretchWrittenOverInsideAChunkFailsASearchOfRareHits)
{
    QByteArray bytes;
    for (int line = 0; line < 12000; ++line)
        bytes += line % 1000 == 500 ? QByteArray("ERROR in line ") + QByteArray::number(line) + "\n"
                                    : QByteArray("line ") + QByteArray::number(line) + " ok\n";
    TestFiles files;
    const QString path = files.write("written.log", bytes);
    DynamicBuffer buffer{QFileInfo(path)};
    // Lines 6490..6510 move on by one byte, the stretch keeping its size: every other line and
    // every chunk's end stays where it was.
    shiftLinesInPlace(path, bytes, "line 6490 ok\n", "line 6511 ok\n");
    for (const bool onOne : {false, true}) {
        const OneProcessor pinned(onOne);
        TestTarget target;
        EXPECT_TRUE(
            failureOf(buffer, {&target}, {QStringLiteral("ERROR")}).contains(LineIndex::kWrittenOverMessage))
            << onOne;
        EXPECT_TRUE(target.errors.isEmpty()) << onOne;
        for (const auto& hit : target.results)
            EXPECT_TRUE(hit->lineDesc->lineText.startsWith(QStringLiteral("ERROR in line"))) << onOne;
    }
}

// A pattern that matches most lines takes every line of a chunk where the index says it starts, with
// no look at each line's own bounds: lines moved by a write in place must fail the search there too,
// on every way of the scan, instead of giving pieces of other lines as hits.
TEST(FileSearch, AStretchWrittenOverInsideAChunkFailsASearchOfDenseHits)
{
    QByteArray bytes;
    for (int line = 0; line < 12000; ++line)
        bytes += QByteArray("line ") + QByteArray::number(line) + " ok\n";
    const QList<QByteArray> indexed = bytes.split('\n');
    TestFiles files;
    const QString path = files.write("dense.log", bytes);
    DynamicBuffer buffer{QFileInfo(path)};
    // Lines 8490..8510 move on by one byte, the stretch keeping its size, far enough into their
    // chunk that the needles have taken every start before they reach it.
    shiftLinesInPlace(path, bytes, "line 8490 ok\n", "line 8511 ok\n");
    for (const FileSearch::ScanWays way : kEveryWay)
        for (const char* pattern : {"ok", "^line \\d+"})
            for (const bool onOne : {false, true})
                for (const bool records : {false, true}) {
                    const ScanWaysForTests ways(way);
                    const OneProcessor pinned(onOne);
                    TestTarget target;
                    target.recordsHits = records;
                    const QString failure = failureOf(buffer, {&target}, {QString::fromLatin1(pattern)});
                    const std::string name = std::string(pattern) + " way " + std::to_string(int(way)) +
                                             (onOne ? " one" : " many") + (records ? " records" : "");
                    EXPECT_TRUE(failure.contains(LineIndex::kWrittenOverMessage)) << name;
                    EXPECT_TRUE(target.errors.isEmpty()) << name;
                    EXPECT_LT(target.results.size(), 8490) << name;
                    for (const auto& hit : target.results) {
                        const QString& text = hit->lineDesc->lineText;
                        if (text != HitBlock::changedMessage()) {
                            ASSERT_EQ(text, QString::fromLatin1(indexed[hit->lineDesc->lineNumber])) << name;
                        }
                    }
                }
}

TEST(FileSearch, ASearchOfAFileCutShortEndsWithAReadErrorNotAFault)
{
    // Rotation truncates a log under a search: reads come back short, and the search reports the
    // lines it could not read.
    TestFiles files;
    const QString path = files.numbered("f.log", 60000);
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    // Cut inside a block of the index's checksums: the lines of the blocks before it are as they
    // were, those of the block it cut cannot be told so.
    const qint64 kept = 2 * LineIndex::kCheckBlock;
    ASSERT_TRUE(QFile::resize(path, kept + 1000));
    TestTarget inProcess;
    TestTarget library(FileSearchTarget::RP);
    // The library searches first and keeps its hits; the scan's failure ends the call.
    EXPECT_TRUE(failureOf(buffer, {&inProcess, &library}, {QStringLiteral("line"), QStringLiteral("line")})
                    .contains(QStringLiteral("shorter than when it was indexed")));
    EXPECT_TRUE(inProcess.errors.isEmpty());
    EXPECT_LT(inProcess.results.size(), 60000);
    EXPECT_TRUE(library.errors.isEmpty());
    // The library sees the file as it is now; every line it found is still there to be read.
    EXPECT_GT(library.results.size(), 0);
    EXPECT_LT(library.results.size(), 2000);
    for (const auto& hit : library.results) {
        // Where its text ends: before its line feed.
        if (buffer.lineIndex()->lineStop(hit->lineDesc->lineNumber) - 1 <= kept)
            EXPECT_TRUE(hit->lineDesc->lineText.startsWith(QStringLiteral("line")));
        else
            EXPECT_EQ(hit->lineDesc->lineText,
                      QStringLiteral("the file is shorter than when it was indexed"));
    }
    // A hit whose line the file no longer holds says so (read on a thread that has read nothing of
    // the file before).
    const SearchResults before = buffer.doSearch(0, 10, QStringLiteral("line"), {});
    ASSERT_TRUE(QFile::resize(path, 0));
    EXPECT_EQ(std::async(std::launch::async, [&] { return before[3]->lineDesc->lineText; }).get(),
              QStringLiteral("the file is shorter than when it was indexed"));
}

TEST(FileSearch, ACancelDuringTheScanEndsItAtTheNextChunk)
{
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; i < 400000; ++i)
        bytes += "a line that holds nothing to find, number " + QByteArray::number(i) + '\n';
    DynamicBuffer buffer(QFileInfo(files.write("big.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    // (The library's own stop between slices is tested with the crate.)
    for (qint64 type : {qint64(FileSearchTarget::PCRE2)}) {
        // The stop comes with the first hand-over of hits, those of the first 300 lines; the last
        // line matches too, and the search must not reach it.
        class StoppingTarget : public TestTarget
        {
        public:
            StoppingTarget(qint64 kind, DynamicBuffer& buffer) : TestTarget(kind), mBuffer(buffer) {}
            void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) override
            {
                TestTarget::appendFileSearchHits(std::move(hits));
                mBuffer.setKillSearch(1);
            }

        private:
            DynamicBuffer& mBuffer;
        };
        StoppingTarget target(type, buffer);
        buffer.setKillSearch(0);
        buffer.doParallelSearch(0, buffer.getMaxFileLine(), {QStringLiteral("number ([12]?\\d?\\d|399999)$")},
                                {&target}, nullptr);
        EXPECT_EQ(target.lineNumbers(), range(0, 299)) << type;
        EXPECT_EQ(target.finished, 1);
    }
    buffer.setKillSearch(0);
}

// Every start of (?=[a-z]+Z) reads to the end of the letters and fails, well inside PCRE2's match
// limit: one match over a chunk that holds a line of a million letters takes many minutes, and
// Cancel has to reach inside it.
TEST(FileSearch, ACancelEndsTheMatchOfAChunkThatHoldsALongLine)
{
    TestFiles files;
    QByteArray bytes = "took=1ms " + QByteArray(1000000, 'a') + '\n';
    for (int i = 0; i < 100; ++i)
        bytes += "x took=" + QByteArray::number(i) + "ms y\n";
    DynamicBuffer buffer(QFileInfo(files.write("long.log", bytes)));
    ASSERT_TRUE(FileSearch::chunkScanIsSafe(QStringLiteral("(?=[a-z]+Z)")));
    TestTarget target;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        buffer.doParallelSearch(0, buffer.getMaxFileLine(), {QStringLiteral("(?=[a-z]+Z)")}, {&target},
                                nullptr);
        done = true;
    });
    // The search clears the flag when it starts: Cancel is pressed until it has ended.
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        buffer.setKillSearch(1);
    }
    worker.join();
    buffer.setKillSearch(0);
    EXPECT_TRUE(target.lineNumbers().isEmpty());
}

TEST(FileSearch, RareHitsOfManyChunksShareABlock)
{
    // One hit every two chunks: the hits gather in one block rather than a block each, and read
    // the same as ever.
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += (i % 10000 == 1 ? "rare " : "line ") + QByteArray::number(i) + '\n';
    DynamicBuffer buffer(QFileInfo(files.write("rare.log", bytes)));
    TestTarget target;
    run(buffer, {&target}, {QStringLiteral("^rare (\\d+)")});
    ASSERT_EQ(target.lineNumbers(),
              (QList<qint64>{1, 10001, 20001, 30001, 40001, 50001, 60001, 70001, 80001, 90001}));
    EXPECT_EQ(target.results.blockCount(), 1);
    EXPECT_EQ(target.results[9]->rxMatch->subString(1), QStringLiteral("90001"));
}

namespace {

// The numbers of the lines that hold text.
QList<qint64> linesHolding(const QStringList& lines, const QString& text)
{
    QList<qint64> holding;
    for (qint64 k = 0; k < lines.size(); ++k)
        if (lines[k].contains(text))
            holding.append(k);
    return holding;
}

// The window nodes of a search as the rule reads them, line by line and child by child of the
// mapping root: at each child, a "linep" child gives the extra lines, an "anchw" child becomes the
// current anchor node and a "linew" child the current line window; then, once a line window has been
// met, the line lies in the line windows when the current one holds it (or an earlier one did);
// otherwise the current anchor node, if any, is evaluated (open: closes at a line its end pattern
// matches, when it has one; closed: opens at a line its start pattern matches) and its state is
// whether the line lies in the anchor window. So the anchor node is evaluated again at every child
// after it, up to the next anchor node or the first line window. A line is tried when it lies in a
// line window, or in the anchor window, or when there is neither. A tried line that holds the
// failing text is a match failure, not a hit. An evaluation that needs a pattern that does not
// compile stops the walk at that line (stoppedAt), after the line's extra lines.
struct WalkRule
{
    struct Node
    {
        QString type;
        QString amount;
        QString inputBase;
        bool open = false;
    };
    std::vector<Node> nodes;

    explicit WalkRule(std::vector<Node> children) : nodes(std::move(children)) {}

    struct Outcome
    {
        QList<qint64> hits;
        qint64 tried = 0;
        QList<qint64> failed;
        qint64 stoppedAt = -1;
    };
    // Lines after scanThrough are not tried; the extra lines are taken through extrasThrough.
    Outcome walk(const QStringList& lines, const QString& hit, const QString& failing,
                 qint64 scanThrough = std::numeric_limits<qint64>::max(),
                 qint64 extrasThrough = std::numeric_limits<qint64>::max())
    {
        Outcome out;
        qint64 extraNext = 0;
        qint64 extraLeft = 0;
        const qint64 through = std::max(scanThrough, extrasThrough);
        const qint64 end = through >= lines.size() ? lines.size() : through + 1;
        for (qint64 k = 0; k < end; ++k) {
            for (; extraLeft > 0 && extraNext <= k && extraNext <= extrasThrough; ++extraNext, --extraLeft)
                out.hits.append(extraNext);
            if (k > scanThrough)
                break;
            qint64 extra = -1;
            Node* anchor = nullptr;
            const Node* lineWindow = nullptr;
            bool hasLineWindow = false;
            bool inLineWindow = false;
            bool hasAnchor = false;
            bool inAnchor = false;
            for (Node& node : nodes) {
                if (node.type == QLatin1String("linep"))
                    extra = node.amount.toLongLong();
                else if (node.type == QLatin1String("anchw"))
                    anchor = &node;
                else if (node.type == QLatin1String("linew"))
                    lineWindow = &node;
                if (lineWindow) {
                    hasLineWindow = true;
                    const qint64 first = lineWindow->amount.toLongLong();
                    const qint64 last = lineWindow->inputBase.toLongLong();
                    if (k >= first - 1 && (last == -1 || k <= last - 1))
                        inLineWindow = true;
                } else if (anchor) {
                    hasAnchor = true;
                    const QString& pattern = anchor->open ? anchor->inputBase : anchor->amount;
                    if (anchor->open && pattern.isEmpty()) {
                        inAnchor = true;
                        continue;
                    }
                    const QRegularExpression& regex = compiled(pattern);
                    if (!regex.isValid()) {
                        out.stoppedAt = k;
                        return out;
                    }
                    if (regex.match(lines[k]).hasMatch())
                        anchor->open = !anchor->open;
                    inAnchor = anchor->open;
                }
            }
            if (!(inLineWindow || inAnchor || (!hasLineWindow && !hasAnchor)))
                continue;
            ++out.tried;
            if (!failing.isEmpty() && lines[k].contains(failing)) {
                out.failed.append(k);
                continue;
            }
            if (!lines[k].contains(hit))
                continue;
            out.hits.append(k);
            if (extra > 0) {
                extraLeft = extra;
                extraNext = k + 1;
            }
        }
        for (; extraLeft > 0 && extraNext < end && extraNext <= extrasThrough; ++extraNext, --extraLeft)
            out.hits.append(extraNext);
        return out;
    }

    QHash<QString, QRegularExpression> regexes;
    const QRegularExpression& compiled(const QString& pattern)
    {
        auto at = regexes.find(pattern);
        if (at == regexes.end())
            at = regexes.insert(pattern, QRegularExpression(pattern));
        return *at;
    }
};

} // namespace

TEST(FileSearch, AnchorWindowsOverManyChunksAgreeWithALineByLineWalk)
{
    // Windows that open and close in one chunk and across chunks, lines that both open and close
    // one, a second anchor node with its own windows, an anchor that never closes.
    QStringList lines;
    for (int i = 0; i < 23000; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        if (i % 997 == 5)
            line += QStringLiteral(" BEGIN");
        if (i % 1201 == 7 || i % 4999 == 0)
            line += QStringLiteral(" END");
        if (i % 3011 == 1)
            line += QStringLiteral(" OPEN2");
        if (i % 2503 == 2)
            line += QStringLiteral(" SHUT2");
        // Windows that take in a whole chunk, one that ends on a chunk's last line.
        if (i == 4990 || i == 15020)
            line += QStringLiteral(" LONGOPEN");
        if (i == 12001 || i == 19999)
            line += QStringLiteral(" LONGSHUT");
        if (i % 3 == 0)
            line += QStringLiteral(" hit");
        lines.append(line);
    }
    TestFiles files;
    DynamicBuffer buffer(
        QFileInfo(files.write("windows.log", lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
    using Node = WalkRule::Node;
    struct Case
    {
        const char* name;
        std::vector<Node> nodes;
    };
    const Case cases[] = {
        {"one anchor", {{"anchw", "BEGIN", "END"}}},
        {"two anchors, the last decides", {{"anchw", "BEGIN", "END"}, {"anchw", "OPEN2", "SHUT2"}}},
        {"never closes", {{"anchw", "OPEN2", ""}}},
        {"windows over whole chunks", {{"anchw", "LONGOPEN", "LONGSHUT"}}},
        {"a long window before the one that decides",
         {{"anchw", "LONGOPEN", "LONGSHUT"}, {"anchw", "BEGIN", "END"}}},
        {"the long window decides", {{"anchw", "BEGIN", "END"}, {"anchw", "LONGOPEN", "LONGSHUT"}}},
        {"extra lines after hits in windows", {{"anchw", "BEGIN", "END"}, {"linep", "2", ""}}},
    };
    for (const Case& c : cases) {
        WalkRule rule{c.nodes};
        const WalkRule::Outcome expected = rule.walk(lines, QStringLiteral("hit"), QString());
        ASSERT_FALSE(expected.hits.isEmpty()) << c.name;
        TestTarget target;
        for (const Node& node : c.nodes)
            target.add(node.type, node.amount, node.inputBase);
        searchStats stats;
        stats.enabled = true;
        run(buffer, {&target}, {QStringLiteral("hit")}, &stats);
        EXPECT_TRUE(target.errors.isEmpty()) << c.name;
        EXPECT_EQ(target.lineNumbers(), expected.hits) << c.name;
        // The pattern counts as tried on each line inside a window, as in the walk.
        EXPECT_EQ(stats.totalRegexOps, expected.tried) << c.name;
        for (const auto& node : target.nodes)
            EXPECT_FALSE(node->inAnchorWindow) << c.name;
    }
}

// The anchor window's cases, each against the rule walked child by child: the regions of a start and
// an end pattern, a line that holds both before nodes of other kinds, line windows before and after
// the anchor node, and patterns that do not compile, which end the search at the first evaluation
// that needs them and at no other.
TEST(FileSearch, TheAnchorWindowsCasesFollowTheRuleWalkedChildByChild)
{
    using Node = WalkRule::Node;
    const Node other{"upp", "", ""};
    const QStringList example = {"x", "BEGIN", "y", "END", "z", "BEGIN", "w"};
    const QStringList both = {"x", "BEGIN END", "y", "BEGIN", "z", "BEGIN END", "w"};
    struct Case
    {
        const char* name;
        QStringList lines;
        std::vector<Node> nodes;
        // Counted from 1.
        QList<qint64> searched;
        qint64 stopsAt = 0;
    };
    const Case cases[] = {
        {"regions", example, {{"anchw", "BEGIN", "END"}}, {2, 3, 6, 7}},
        {"no end pattern", example, {{"anchw", "BEGIN", ""}}, {2, 3, 4, 5, 6, 7}},
        {"a start that matches no line", example, {{"anchw", "NOWHERE", "END"}}, {}},
        {"a second start inside an open region",
         {"x", "BEGIN", "y", "BEGIN", "z", "END", "w", "END"},
         {{"anchw", "BEGIN", "END"}},
         {2, 3, 4, 5}},
        {"a line that holds both, the anchor node last", both, {{"anchw", "BEGIN", "END"}}, {2, 3, 4, 5}},
        {"a line that holds both, a node after the anchor",
         both,
         {{"anchw", "BEGIN", "END"}, other},
         {4, 5, 6, 7}},
        {"a line that holds both, two nodes after the anchor",
         both,
         {{"anchw", "BEGIN", "END"}, other, other},
         {2, 3, 4, 5}},
        {"a line that holds both, an extra-lines node after the anchor",
         both,
         {{"anchw", "BEGIN", "END"}, {"linep", "0", ""}},
         {4, 5, 6, 7}},
        {"a line that holds both, the nodes after a line window do not count",
         both,
         {{"anchw", "BEGIN", "END"}, other, {"linew", "10", "5"}, other, other},
         {4, 5, 6, 7}},
        // The nodes before the second anchor node evaluate the first one.
        {"a line that holds both, each anchor node up to the next",
         both,
         {{"anchw", "y", "z"}, other, other, {"anchw", "BEGIN", "END"}},
         {2, 3, 4, 5}},
        {"a line window before the anchor node",
         example,
         {{"linew", "1", "2"}, {"anchw", "BEGIN", "END"}},
         {1, 2}},
        {"a line window before an anchor node whose patterns do not compile",
         example,
         {{"linew", "1", "2"}, {"anchw", "((", "("}, other},
         {1, 2}},
        {"a start pattern that does not compile", example, {{"anchw", "((", "END"}}, {}, 1},
        {"a start pattern that does not compile, in the second anchor node",
         example,
         {{"anchw", "BEGIN", "END"}, other, {"anchw", "((", ""}},
         {},
         1},
        {"a lone ( as the end pattern", example, {{"anchw", "BEGIN", "("}}, {2}, 3},
        {"a lone ( as the end pattern, a node after the anchor",
         example,
         {{"anchw", "BEGIN", "("}, other},
         {},
         2},
        {"a lone ( as the end pattern, the start on the last line",
         {"x", "y", "BEGIN"},
         {{"anchw", "BEGIN", "("}},
         {3}},
        {"a lone ( as the end pattern, the start on no line", example, {{"anchw", "NOWHERE", "("}}, {}},
    };
    TestFiles files;
    int file = 0;
    for (const Case& c : cases) {
        DynamicBuffer buffer(QFileInfo(files.write(QStringLiteral("case%1.log").arg(++file),
                                                   c.lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
        WalkRule rule{c.nodes};
        const WalkRule::Outcome expected = rule.walk(c.lines, QString(), QString());
        QList<qint64> searched;
        for (const qint64 line : expected.hits)
            searched.append(line + 1);
        ASSERT_EQ(searched, c.searched) << c.name << ": the rule itself";
        ASSERT_EQ(expected.stoppedAt + 1, c.stopsAt) << c.name << ": the rule itself";
        TestTarget target;
        for (const Node& node : c.nodes)
            target.add(node.type, node.amount, node.inputBase);
        QString thrown;
        try {
            run(buffer, {&target}, {QStringLiteral(".*")});
        } catch (const NilObjectException& e) {
            thrown = e.message();
        }
        EXPECT_EQ(target.lineNumbers(), expected.hits) << c.name;
        // Nothing is told where the patterns are compiled, before the search.
        EXPECT_TRUE(target.errors.isEmpty()) << c.name;
        if (c.stopsAt == 0) {
            EXPECT_TRUE(thrown.isEmpty()) << c.name << ": " << thrown.toStdString();
        } else {
            EXPECT_TRUE(thrown.startsWith(QStringLiteral("Anchor window pattern does not compile: ")))
                << c.name;
            EXPECT_TRUE(
                thrown.endsWith(QStringLiteral("; the file search stopped at line %1").arg(c.stopsAt)))
                << c.name << ": " << thrown.toStdString();
        }
        for (const auto& node : target.nodes)
            EXPECT_FALSE(node->inAnchorWindow) << c.name;
    }
}

// A search that went through the whole file with its region open leaves it closed: the next search
// starts with it closed.
TEST(FileSearch, ASearchThatEndsInsideARegionLeavesItClosedForTheNext)
{
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("open.log", "x\nBEGIN\ny\nz\n")));
    TestTarget target;
    TestNode* anchor = target.add(QStringLiteral("anchw"), QStringLiteral("BEGIN"), QString());
    run(buffer, {&target}, {QStringLiteral(".*")});
    EXPECT_EQ(target.lineNumbers(), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(anchor->inAnchorWindow);
    target.results.clear();
    buffer.doParallelSearch(2, 3, {QStringLiteral(".*")}, {&target}, nullptr);
    EXPECT_TRUE(target.results.isEmpty());
}

// An evaluation that needs an anchor pattern that did not compile ends the whole pass where it comes:
// the searches go through the file line by line, one after the other on each line, so each search
// before the failing one keeps its hits through that line, the failing one and those after it
// through the line before (the extra lines of that line taken by all); the library's searches,
// which run first, keep all of theirs. On every way of the scan, on one processor and on many.
TEST(FileSearch, AnAnchorPatternThatDidNotCompileEndsThePassAtTheEvaluationThatNeedsIt)
{
    QStringList lines;
    for (int i = 0; i < 16000; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        if (i % 7 != 6)
            line += QStringLiteral(" hit");
        if (i == 4999)
            line += QStringLiteral(" EDGE");
        if (i == 7003)
            line += QStringLiteral(" MIDDLE");
        if (i % 1000 == 10)
            line += QStringLiteral(" OPEN2");
        if (i % 1000 == 500)
            line += QStringLiteral(" SHUT2");
        lines.append(line);
    }
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("stops.log", lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    using Node = WalkRule::Node;
    const Node other{"upp", "", ""};
    struct Case
    {
        const char* name;
        std::vector<Node> nodes;
        qint64 stopsAt; // counted from 0
        QString pattern;
    };
    const Case cases[] = {
        {"the window opens inside a chunk, the anchor node last", {{"anchw", "MIDDLE", "("}}, 7004, "("},
        {"the window opens inside a chunk, a node after the anchor",
         {{"anchw", "MIDDLE", "("}, other},
         7003,
         "("},
        {"the window opens on a chunk's last line", {{"anchw", "EDGE", "(x"}}, 5000, "(x"},
        {"a start pattern that does not compile", {{"anchw", "((", "END"}, other}, 0, "(("},
    };
    const QString hit = QStringLiteral("hit");
    for (const FileSearch::ScanWays way : kEveryWay)
        for (const bool onOne : {false, true})
            for (const Case& c : cases) {
                const std::string name =
                    std::string(c.name) + ", way " + std::to_string(int(way)) + (onOne ? ", one" : ", many");
                const ScanWaysForTests ways(way);
                const OneProcessor pinned(onOne);
                // Each way a search's hits are handed over: plain, with extra lines, with a
                // replacement, with anchor windows of its own.
                TestTarget plainBefore;
                TestTarget extraBefore;
                extraBefore.add(QStringLiteral("linep"), QStringLiteral("2"));
                TestTarget windowedBefore;
                windowedBefore.add(QStringLiteral("anchw"), QStringLiteral("OPEN2"), QStringLiteral("SHUT2"));
                TestTarget anchored;
                for (const Node& node : c.nodes)
                    anchored.add(node.type, node.amount, node.inputBase);
                TestTarget plainAfter;
                TestTarget replacedAfter(FileSearchTarget::PCRE2, QStringLiteral("HIT"));
                TestTarget extraAfter;
                extraAfter.add(QStringLiteral("linep"), QStringLiteral("1"));
                TestTarget windowedAfter;
                windowedAfter.add(QStringLiteral("anchw"), QStringLiteral("OPEN2"), QStringLiteral("SHUT2"));
                windowedAfter.add(QStringLiteral("linew"), QStringLiteral("7001"), QStringLiteral("7002"));
                TestTarget library(FileSearchTarget::RP);
                const QList<TestTarget*> before{&plainBefore, &extraBefore, &windowedBefore};
                const QList<TestTarget*> after{&plainAfter, &replacedAfter, &extraAfter, &windowedAfter};
                QString thrown;
                try {
                    run(buffer, before + QList<TestTarget*>{&anchored} + after + QList<TestTarget*>{&library},
                        QStringList(9, hit));
                } catch (const NilObjectException& e) {
                    thrown = e.message();
                }
                EXPECT_TRUE(thrown.contains(QStringLiteral(" pattern %1; the file search stopped at line %2")
                                                .arg(c.pattern)
                                                .arg(c.stopsAt + 1)))
                    << name << ": " << thrown.toStdString();
                const auto rulesOf = [](const TestTarget& target) {
                    std::vector<Node> nodes;
                    for (const auto& node : target.nodes)
                        nodes.push_back({node->fileSearchNodeType(), node->fileSearchAmount(),
                                         node->fileSearchInputBase()});
                    return nodes;
                };
                for (TestTarget* target : before) {
                    WalkRule rule{rulesOf(*target)};
                    EXPECT_EQ(target->lineNumbers(),
                              rule.walk(lines, hit, QString(), c.stopsAt, c.stopsAt).hits)
                        << name;
                }
                for (TestTarget* target : after) {
                    WalkRule rule{rulesOf(*target)};
                    EXPECT_EQ(target->lineNumbers(),
                              rule.walk(lines, hit, QString(), c.stopsAt - 1, c.stopsAt).hits)
                        << name;
                }
                WalkRule rule{c.nodes};
                const WalkRule::Outcome expected = rule.walk(lines, hit, QString());
                EXPECT_EQ(expected.stoppedAt, c.stopsAt) << name << ": the rule itself";
                EXPECT_EQ(anchored.lineNumbers(), expected.hits) << name;
                EXPECT_EQ(library.lineNumbers(), linesHolding(lines, hit)) << name;
                for (TestTarget* target : before + after + QList<TestTarget*>{&anchored, &library}) {
                    EXPECT_TRUE(target->errors.isEmpty()) << name;
                    EXPECT_EQ(target->finished, 1) << name;
                    for (const auto& node : target->nodes)
                        EXPECT_FALSE(node->inAnchorWindow) << name;
                }
            }
}

// A replacement PCRE2 cannot put in on a hit ends the whole pass at that line, as an anchor pattern
// that does not compile does: the searches before the failing one keep their hits through that line,
// the failing one and those after it through the line before (the extra lines of that line taken
// by all), whatever thread found the hits after it; the library's searches keep all of theirs. A
// failing line that no window lets through is no hit and fails nothing. On every way of the scan,
// on one processor and on many.
TEST(FileSearch, AReplacementThatFailsOnAHitEndsThePassAtThatLine)
{
    const QSet<int> bad = {300, 4999, 7003, 15000};
    QStringList lines;
    for (int i = 0; i < 16000; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        if (bad.contains(i))
            line += QStringLiteral(" BAD");
        else if (i % 7 != 6)
            line += QStringLiteral(" hit");
        if (i == 6000 || i == 7000)
            line += QStringLiteral(" OPEN9");
        if (i == 6500)
            line += QStringLiteral(" SHUT9");
        if (i % 1000 == 10)
            line += QStringLiteral(" OPEN2");
        if (i % 1000 == 500)
            line += QStringLiteral(" SHUT2");
        lines.append(line);
    }
    TestFiles files;
    DynamicBuffer buffer(
        QFileInfo(files.write("replace.log", lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    using Node = WalkRule::Node;
    const Node window{"anchw", "OPEN9", "SHUT9"};
    struct Case
    {
        const char* name;
        std::vector<Node> nodes;
        qint64 stopsAt; // counted from 0
    };
    const Case cases[] = {
        {"no window", {}, 300},
        {"an anchor window", {window}, 7003},
        {"an anchor window and extra lines", {window, {"linep", "2", ""}}, 7003},
        {"a line window ending on a chunk's last line", {{"linew", "4001", "5000"}}, 4999},
    };
    const QString hit = QStringLiteral("hit");
    const QString failing =
        QStringLiteral("Replacement \"[$1]\" failed: requested value is not set; the file "
                       "search stopped at line %1");
    const auto rulesOf = [](const TestTarget& target) {
        std::vector<Node> nodes;
        for (const auto& node : target.nodes)
            nodes.push_back(
                {node->fileSearchNodeType(), node->fileSearchAmount(), node->fileSearchInputBase()});
        return nodes;
    };
    for (const FileSearch::ScanWays way : kEveryWay)
        for (const bool onOne : {false, true})
            for (const Case& c : cases) {
                const std::string name =
                    std::string(c.name) + ", way " + std::to_string(int(way)) + (onOne ? ", one" : ", many");
                const ScanWaysForTests ways(way);
                const OneProcessor pinned(onOne);
                TestTarget plainBefore;
                TestTarget extraBefore;
                extraBefore.add(QStringLiteral("linep"), QStringLiteral("2"));
                TestTarget windowedBefore;
                windowedBefore.add(QStringLiteral("anchw"), QStringLiteral("OPEN2"), QStringLiteral("SHUT2"));
                TestTarget replacing(FileSearchTarget::PCRE2, QStringLiteral("[$1]"));
                for (const Node& node : c.nodes)
                    replacing.add(node.type, node.amount, node.inputBase);
                TestTarget plainAfter;
                TestTarget replacedAfter(FileSearchTarget::PCRE2, QStringLiteral("HIT"));
                TestTarget extraAfter;
                extraAfter.add(QStringLiteral("linep"), QStringLiteral("1"));
                TestTarget windowedAfter;
                windowedAfter.add(QStringLiteral("anchw"), QStringLiteral("OPEN2"), QStringLiteral("SHUT2"));
                TestTarget library(FileSearchTarget::RP);
                const QList<TestTarget*> before{&plainBefore, &extraBefore, &windowedBefore};
                const QList<TestTarget*> after{&plainAfter, &replacedAfter, &extraAfter, &windowedAfter};
                QStringList patterns(9, hit);
                patterns[3] = QStringLiteral("(hit)|(BAD)");
                searchStats stats;
                stats.enabled = true;
                QString thrown;
                try {
                    run(buffer,
                        before + QList<TestTarget*>{&replacing} + after + QList<TestTarget*>{&library},
                        patterns, &stats);
                } catch (const NilObjectException& e) {
                    thrown = e.message();
                }
                EXPECT_EQ(thrown, failing.arg(c.stopsAt + 1)) << name;
                EXPECT_EQ(stats.lineCnt, c.stopsAt + 1) << name;
                for (TestTarget* target : before)
                    EXPECT_EQ(
                        target->lineNumbers(),
                        WalkRule{rulesOf(*target)}.walk(lines, hit, QString(), c.stopsAt, c.stopsAt).hits)
                        << name;
                for (TestTarget* target : after)
                    EXPECT_EQ(
                        target->lineNumbers(),
                        WalkRule{rulesOf(*target)}.walk(lines, hit, QString(), c.stopsAt - 1, c.stopsAt).hits)
                        << name;
                // A replaced hit takes no extra lines.
                std::vector<Node> windows;
                for (const Node& node : c.nodes)
                    if (node.type != QLatin1String("linep"))
                        windows.push_back(node);
                const WalkRule::Outcome tried = WalkRule{windows}.walk(lines, hit, QStringLiteral("BAD"));
                ASSERT_FALSE(tried.failed.isEmpty()) << name;
                EXPECT_EQ(tried.failed.front(), c.stopsAt) << name << ": the rule itself";
                EXPECT_EQ(replacing.lineNumbers(),
                          WalkRule{windows}.walk(lines, hit, QString(), c.stopsAt - 1, c.stopsAt).hits)
                    << name;
                for (const QString& text : replacing.texts())
                    EXPECT_TRUE(text.endsWith(QStringLiteral(" [hit]")) ||
                                text.contains(QStringLiteral(" [hit] ")))
                        << name << ": " << text.toStdString();
                EXPECT_EQ(library.lineNumbers(), linesHolding(lines, hit)) << name;
                for (TestTarget* target : before + after + QList<TestTarget*>{&replacing, &library}) {
                    EXPECT_TRUE(target->errors.isEmpty())
                        << name << ": " << target->errors.join(' ').toStdString();
                    EXPECT_EQ(target->finished, 1) << name;
                    for (const auto& node : target->nodes)
                        EXPECT_FALSE(node->inAnchorWindow) << name;
                }
            }
}

// An anchor node is evaluated at its own child of the mapping root and again at every child after it,
// up to the next anchor node or the first line window, one evaluation after the other on the same
// line: a line that holds both its start and its end text toggles its window once per evaluation.
// So on the workers' walk ahead, the walk of the lines they matched, and the walk of every line
// (line windows, or a chunk a match failed in), with the anchors' lines found by the window's own
// scan or taken from another search, on every way of the scan, on one processor and on many.
TEST(FileSearch, ALineHoldingBothAnchorsTogglesTheWindowOncePerChildFromTheAnchorNodeOnEveryWalk)
{
    QStringList lines;
    QRandomGenerator generator(20261230);
    // Where windows are open and where closed at the lines that hold both texts, those among them
    // at the ends of chunks.
    const QSet<int> bothAtChunkEnds = {4998, 4999, 5000, 5001, 9999, 10000, 14999};
    for (int i = 0; i < 16000; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        const quint32 roll = generator.bounded(100);
        if (roll < 4)
            line += QStringLiteral(" BEGIN");
        else if (roll < 8)
            line += QStringLiteral(" END");
        else if (roll < 12 || bothAtChunkEnds.contains(i))
            line += QStringLiteral(" END BEGIN");
        const quint32 second = generator.bounded(100);
        if (second < 3)
            line += QStringLiteral(" OPEN2");
        else if (second < 6)
            line += QStringLiteral(" SHUT2");
        else if (second < 9)
            line += QStringLiteral(" OPEN2 SHUT2");
        if (i % 3 != 1)
            line += QStringLiteral(" hit");
        // A match fails here, in the first two chunks, outside a window and inside one.
        if (i == 700 || i == 7000)
            line += QStringLiteral(" aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac b");
        lines.append(line);
    }
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("both.log", lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
    const QString hit = QStringLiteral("hit");
    const QString failing = QStringLiteral("(*LIMIT_MATCH=5)(*NO_START_OPT)(a+)+b|hit");
    using Node = WalkRule::Node;
    const Node anchors{"anchw", "BEGIN", "END"};
    const Node second{"anchw", "OPEN2", "SHUT2"};
    struct Case
    {
        const char* name;
        std::vector<Node> nodes;
        bool fails = false;
        bool sources = false;
    };
    const Node other{"upp", "", ""};
    const Case cases[] = {
        {"the walk ahead", {anchors}},
        {"the walk ahead, a node after the anchor", {anchors, other}},
        {"the walk ahead, two nodes after the anchor", {anchors, other, other}},
        {"the walk ahead, two anchors", {second, other, anchors, other, other}},
        {"the walk ahead, the anchors' lines from other searches", {anchors, other}, false, true},
        {"the walk of matched lines", {{"linep", "1", ""}, anchors, other}},
        {"the walk of matched lines, the extra lines after the anchor", {anchors, {"linep", "1", ""}}},
        {"the walk of matched lines, two anchors",
         {{"linep", "2", ""}, anchors, other, second, other, other}},
        {"the walk of matched lines, the anchors' lines from other searches",
         {{"linep", "1", ""}, anchors, other, other},
         false,
         true},
        {"the walk of every line, a line window that holds none",
         {anchors, other, {"linew", "10", "5"}, other}},
        {"the walk of every line, a line window", {anchors, other, other, {"linew", "4990", "5010"}}},
        {"the walk of every line, two anchors", {second, other, anchors, {"linew", "10", "5"}}},
        {"the walk of every line, an anchor after the line window",
         {{"linew", "4990", "5010"}, anchors, other}},
        {"the walk of every line in a chunk a match failed in", {anchors, other}, true},
        {"the walk of every line in a chunk a match failed in, two anchors",
         {anchors, other, second, other, other},
         true},
    };
    for (const FileSearch::ScanWays way : kEveryWay)
        for (const bool onOne : {false, true})
            for (const Case& c : cases) {
                const std::string name =
                    std::string(c.name) + ", way " + std::to_string(int(way)) + (onOne ? ", one" : ", many");
                const ScanWaysForTests ways(way);
                const OneProcessor pinned(onOne);
                WalkRule rule{c.nodes};
                const WalkRule::Outcome expected =
                    rule.walk(lines, hit, c.fails ? QStringLiteral("aaac") : "");
                ASSERT_FALSE(expected.hits.isEmpty()) << name;
                TestTarget windowed;
                for (const Node& node : c.nodes)
                    windowed.add(node.type, node.amount, node.inputBase);
                TestTarget begins;
                TestTarget ends;
                QList<TestTarget*> targets{&windowed};
                QStringList patterns{c.fails ? failing : hit};
                if (c.sources) {
                    targets = {&begins, &windowed, &ends};
                    patterns = {QStringLiteral("BEGIN"), hit, QStringLiteral("END")};
                }
                searchStats stats;
                stats.enabled = true;
                run(buffer, targets, patterns, &stats);
                EXPECT_EQ(windowed.lineNumbers(), expected.hits) << name;
                const qint64 otherLines = c.sources ? 2 * lines.size() : 0;
                EXPECT_EQ(stats.totalRegexOps, expected.tried + otherLines) << name;
                ASSERT_EQ(windowed.errors.size(), expected.failed.isEmpty() ? 0 : 1) << name;
                if (!expected.failed.isEmpty()) {
                    EXPECT_TRUE(
                        windowed.errors[0].contains(QStringLiteral("line %1").arg(expected.failed[0] + 1)))
                        << name << ": " << windowed.errors[0].toStdString();
                }
                if (c.sources) {
                    EXPECT_EQ(begins.lineNumbers(), linesHolding(lines, QStringLiteral("BEGIN"))) << name;
                    EXPECT_EQ(ends.lineNumbers(), linesHolding(lines, QStringLiteral("END"))) << name;
                }
                for (const auto& node : windowed.nodes)
                    EXPECT_FALSE(node->inAnchorWindow) << name;
            }
}

TEST(FileSearch, AnAnchorWhosePatternAnotherSearchHasTakesItsLinesAndKeepsItsWindows)
{
    // The searches of one pass: one whose pattern is the window's end, one whose pattern is its
    // start and fails on a line of the second chunk (whose windows are then found by the window's
    // own scan), and the windowed one between them.
    QStringList lines;
    for (int i = 0; i < 16000; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        if (i % 997 == 5 || i == 7000)
            line += QStringLiteral(" BEGIN");
        if (i % 1201 == 7)
            line += QStringLiteral(" END");
        if (i == 6500)
            line += QStringLiteral(" aaaaaaaaaaaaaaaaaaaaaaaaaaaaac");
        if (i % 3 == 0)
            line += QStringLiteral(" hit");
        lines.append(line);
    }
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("shared.log", lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
    WalkRule rule{{{"anchw", "BEGIN", "END"}}};
    const QList<qint64> expected = rule.walk(lines, QStringLiteral("hit"), QString()).hits;
    const QString failingBegin = QStringLiteral("(*LIMIT_MATCH=5)(*NO_START_OPT)(a+)+b|BEGIN");
    TestTarget ends;
    TestTarget windowed;
    windowed.add(QStringLiteral("anchw"), failingBegin, QStringLiteral("END"));
    TestTarget begins;
    run(buffer, {&ends, &windowed, &begins}, {QStringLiteral("END"), QStringLiteral("hit"), failingBegin});
    // The start pattern fails on a line where the window is closed, in both searches.
    ASSERT_EQ(windowed.errors.size(), 1);
    EXPECT_TRUE(windowed.errors[0].contains(QStringLiteral("line 6501"))) << qPrintable(windowed.errors[0]);
    EXPECT_EQ(windowed.lineNumbers(), expected);
    EXPECT_EQ(ends.lineNumbers(), linesHolding(lines, QStringLiteral("END")));
    ASSERT_EQ(begins.errors.size(), 1);
    EXPECT_TRUE(begins.errors[0].contains(QStringLiteral("line 6501"))) << qPrintable(begins.errors[0]);
}

TEST(FileSearch, AnAnchorTakesTheLinesOfASearchThatMatchesNearlyEveryLine)
{
    // The end pattern stands on most lines: the search of it hands its chunk's hits to the block
    // whole, and the anchor still reads its lines from them.
    QStringList lines;
    for (int i = 0; i < 16000; ++i) {
        QString line = QStringLiteral("line %1").arg(i);
        if (i % 500 == 3)
            line += QStringLiteral(" BEGIN");
        if (i % 16 != 0 && i % 500 != 4)
            line += QStringLiteral(" x");
        if (i % 3 == 0)
            line += QStringLiteral(" hit");
        lines.append(line);
    }
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("dense.log", lines.join(QLatin1Char('\n')).toUtf8() + '\n')));
    WalkRule rule{{{"anchw", "BEGIN", "x"}}};
    const QList<qint64> expected = rule.walk(lines, QStringLiteral("hit"), QString()).hits;
    TestTarget ends;
    TestTarget windowed;
    windowed.add(QStringLiteral("anchw"), QStringLiteral("BEGIN"), QStringLiteral("x"));
    run(buffer, {&ends, &windowed}, {QStringLiteral("x"), QStringLiteral("hit")});
    EXPECT_TRUE(windowed.errors.isEmpty());
    EXPECT_EQ(windowed.lineNumbers(), expected);
    EXPECT_EQ(ends.lineNumbers(), linesHolding(lines, QStringLiteral("x")));
}

TEST(FileSearch, AMatchFailureInsideAWindowStopsTheSearchOneOutsideIsNeverTried)
{
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; i < 12000; ++i) {
        bytes += "line " + QByteArray::number(i);
        if (i == 100 || i == 9000)
            bytes += " aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac";
        if (i == 8000)
            bytes += " BEGIN";
        bytes += '\n';
    }
    DynamicBuffer buffer(QFileInfo(files.write("limit.log", bytes)));
    TestTarget target;
    target.add(QStringLiteral("anchw"), QStringLiteral("BEGIN"), QStringLiteral("END"));
    run(buffer, {&target}, {QStringLiteral("(*LIMIT_MATCH=5)(*NO_START_OPT)(a+)+b|line 80\\d\\d$")});
    // Line 100 lies before the window opens; line 9000 inside it stops the search there.
    ASSERT_EQ(target.errors.size(), 1);
    EXPECT_TRUE(target.errors[0].contains(QStringLiteral("line 9001"))) << qPrintable(target.errors[0]);
    EXPECT_EQ(target.lineNumbers(), range(8001, 8099));
}

TEST(FileSearch, RecordsMadeOnTheScanComeOneBlockPerChunk)
{
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += (i % 10000 == 1 ? "rare " : "line ") + QByteArray::number(i) + '\n';
    DynamicBuffer buffer(QFileInfo(files.write("rare.log", bytes)));
    TestTarget target;
    target.recordsHits = true;
    TestTarget windowed;
    windowed.recordsHits = true;
    windowed.add(QStringLiteral("anchw"), QStringLiteral("rare"), QStringLiteral("^line \\d*5$"));
    run(buffer, {&target, &windowed}, {QStringLiteral("^rare (\\d+)"), QStringLiteral("^\\w+ \\d*[13]$")});
    ASSERT_EQ(target.results.size(), 10);
    EXPECT_EQ(target.results.blockCount(), 10);
    QList<qint64> inWindows;
    for (qint64 rare = 1; rare < 100000; rare += 10000)
        inWindows << rare << rare + 2;
    EXPECT_EQ(windowed.lineNumbers(), inWindows);
    for (qsizetype b = 0; b < target.results.blockCount(); ++b)
        EXPECT_TRUE(target.results.block(b).recordsMade()) << b;
    EXPECT_EQ(target.results[9]->rxMatch->subString(1), QStringLiteral("90001"));
    EXPECT_EQ(windowed.texts()[3], QStringLiteral("line 10003"));
}

// Every record is checked against the index's checksums of its line's bytes, wherever it is made:
// on the scan from the chunk's bytes (a search's own hits, hits in order with extra lines, each
// window walk) and afterwards from the file (a hit's record, a look at it, its text). A line written
// over since it was indexed with other bytes of the same length, every line end where it was, reads
// as the message; the lines whose blocks the write left as they were read as they are.
TEST(FileSearch, EveryRecordOfALineWrittenOverSinceItWasIndexedReadsAsTheMessage)
{
    QByteArray indexed;
    for (int line = 0; line < 12000; ++line)
        indexed += QByteArray("line ") + QByteArray::number(line) + " ok\n";
    QByteArray rewritten = indexed;
    const qsizetype from = indexed.indexOf("line 6000 ok\n");
    const qsizetype to = indexed.indexOf("line 7000 ok\n");
    for (qsizetype at = rewritten.indexOf("line", from); at >= 0 && at < to;
         at = rewritten.indexOf("line", at))
        rewritten.replace(at, 4, "LINE");
    // What a line reads as: its text, or the message where a block of the checksums it lies in
    // holds a byte the write changed.
    const QList<QByteArray> lines = indexed.split('\n');
    std::vector<qint64> starts;
    for (qsizetype at = 0; at < indexed.size(); at = indexed.indexOf('\n', at) + 1)
        starts.push_back(at);
    const auto expected = [&](qint64 line) {
        const qint64 blocksFrom = starts[size_t(line)] / LineIndex::kCheckBlock * LineIndex::kCheckBlock;
        const qint64 end = starts[size_t(line)] + lines[line].size();
        const qint64 blocksTo =
            std::min<qint64>(indexed.size(), (end + LineIndex::kCheckBlock - 1) / LineIndex::kCheckBlock *
                                                 LineIndex::kCheckBlock);
        return indexed.mid(blocksFrom, blocksTo - blocksFrom) ==
                       rewritten.mid(blocksFrom, blocksTo - blocksFrom)
                   ? QString::fromLatin1(lines[line])
                   : HitBlock::changedMessage();
    };
    TestFiles files;
    const QString path = files.write("rewritten.log", indexed);
    const auto writeOver = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    struct Node
    {
        const char* type;
        const char* amount;
        const char* inputBase;
    };
    struct Case
    {
        const char* name;
        std::vector<Node> nodes;
    };
    const Case cases[] = {
        {"the search's own hits", {}},
        {"hits in order with extra lines", {{"linep", "1", ""}}},
        {"the walk of every line", {{"linew", "1", "-1"}}},
        {"the walk of matched lines", {{"anchw", "^line 0 ok", ""}, {"linep", "1", ""}}},
        {"the walk ahead", {{"anchw", "^line 0 ok", ""}}},
    };
    const auto check = [&](const TestTarget& target, const std::string& name) {
        EXPECT_GE(target.results.size(), 12000) << name;
        // Looks that keep nothing first: the bytes of a hit are had only while it has no record.
        QString buffered;
        for (qsizetype i = 0; i < target.results.size(); ++i) {
            const QString want = expected(target.results.lineNumber(i));
            ASSERT_EQ(target.results.text(i, buffered), want) << name << ", the text of hit " << i;
            ASSERT_EQ(target.results.peek(i)->lineDesc->lineText, want) << name << ", a look at hit " << i;
            SourceBytes bytes;
            ASSERT_EQ(target.results.sourceBytes(i, bytes),
                      !target.recordsHits && want != HitBlock::changedMessage())
                << name << ", the bytes of hit " << i;
        }
        for (qsizetype i = 0; i < target.results.size(); ++i)
            ASSERT_EQ(target.results[i]->lineDesc->lineText, expected(target.results.lineNumber(i)))
                << name << ", the record of hit " << i;
    };
    for (const bool onOne : {false, true})
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (onOne ? ", one processor" : ", many");
            const OneProcessor pinned(onOne);
            // Records made on the scan, of the file as it is now: the run says it changed.
            writeOver(indexed);
            auto buffer = std::make_unique<DynamicBuffer>(QFileInfo(path));
            writeOver(rewritten);
            TestTarget onScan;
            onScan.recordsHits = true;
            for (const Node& node : c.nodes)
                onScan.add(QString::fromLatin1(node.type), QString::fromLatin1(node.amount),
                           QString::fromLatin1(node.inputBase));
            EXPECT_EQ(failureOf(*buffer, {&onScan}, {QStringLiteral("ok")}), LineIndex::kWrittenOverMessage)
                << name;
            EXPECT_TRUE(onScan.errors.isEmpty()) << name;
            check(onScan, name + ", records made on the scan");
            // Records made from the file after a run over the file as it was indexed.
            writeOver(indexed);
            buffer = std::make_unique<DynamicBuffer>(QFileInfo(path));
            TestTarget later;
            for (const Node& node : c.nodes)
                later.add(QString::fromLatin1(node.type), QString::fromLatin1(node.amount),
                          QString::fromLatin1(node.inputBase));
            run(*buffer, {&later}, {QStringLiteral("ok")});
            EXPECT_TRUE(later.errors.isEmpty()) << name << ": " << later.errors.join(u'|').toStdString();
            writeOver(rewritten);
            check(later, name + ", records made afterwards");
        }
}

TEST(FileSearch, AChunkIsScannedWholeOnlyWhereThatMissesNoLine)
{
    struct Case
    {
        const char* pattern;
        bool safe;
    };
    const Case cases[] = {
        {"ERROR", true},
        {"took=\\d{4}ms", true},
        {"^x", true},
        {"\\bword\\B", true},
        {"(?i)error", true},
        {"(?i:x)y", true},
        {"(?x) a b # c", true},
        {"(?=[a-z]+Z)", true},
        {"(?<=x)ab", true},
        {"(a)\\1", true},
        // A dollar or an escape that is text, in a quote, a class or a comment.
        {"\\Q$\\E", true},
        {"\\$x", true},
        {"[$]x", true},
        {"(?#$)a", true},
        {"a\\cJb", true},
        {"a}+", true},
        // A dot that takes a line feed: PCRE2 ties a leading .* to the scan's position.
        {"(?s).*ERROR", false},
        {"(?s)(.*)ERROR", false},
        {"(?s:.*)ERROR", false},
        {"(?is).*error", false},
        {"a(?s)b", false},
        {"(?i)(?s-i)x", false},
        // Multiline turned on or off.
        {"(?m)^a", false},
        {"(?-m)^a", false},
        {"(?^)a", false},
        {"(?^i:a)", false},
        {"(?-i)a", true},
        // Ends of the subject, a line end a CR could hide, the match start moved.
        {"x$", false},
        {"\\Ax", false},
        {"x\\z", false},
        {"x\\Z", false},
        {"\\Gx", false},
        {"a\\Kb", false},
        // Verbs, settings of the start among them (a newline other than LF lets a dot take one).
        {"(*COMMIT)a", false},
        {"(*CR)a.b", false},
        {"(*UTF)a", false},
        // What never gives back what it took.
        {"a++", false},
        {"a{2}+", false},
        {"(?>a)", false},
        {"(*atomic:a)", false},
        {"(?!a)", false},
        {"(?<!a)b", false},
        {"(*nla:a)", false},
        {"(?=(a))\\1", false},
        {"(?=a)(?(1)b)", false},
        {"(*sr:a)", false},
        // What the reading cannot tell.
        {"ab\\i", false},
        {"ab(", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSearch::chunkScanIsSafe(QString::fromUtf8(c.pattern)), c.safe) << c.pattern;
    // Braces that 10.43 may read either way are beyond the reading there; 10.42 reads them as text.
    EXPECT_TRUE(FileSearch::chunkScanIsSafe(PatternTokens(QStringLiteral("a{1,2,3}"), {10, 42})));
    EXPECT_FALSE(FileSearch::chunkScanIsSafe(PatternTokens(QStringLiteral("a{1,2,3}"), {10, 43})));
}

namespace {

// The numbers of the lines a plain match of each line on its own finds.
QList<qint64> plainMatchLineNumbers(const QByteArray& bytes, const QString& pattern)
{
    PlainMatch plain(pattern);
    EXPECT_TRUE(plain.compiled()) << qPrintable(pattern);
    QList<qint64> lines;
    if (plain.compiled())
        for (const PlainMatch::Line& line : plain.lines(bytes))
            lines.append(line.number);
    return lines;
}

// Each pattern finds the lines of a plain match, on one processor (which takes every chunk in turn,
// the whole-chunk scan among them) and on all; the plain match finds more than fewest.
void expectPlainMatchLines(DynamicBuffer& buffer, const QByteArray& bytes, const QStringList& patterns,
                           qsizetype fewest)
{
    for (const bool onOne : {true, false}) {
        const OneProcessor pinned(onOne);
        for (const QString& pattern : patterns) {
            const QList<qint64> expected = plainMatchLineNumbers(bytes, pattern);
            ASSERT_GT(expected.size(), fewest) << qPrintable(pattern);
            EXPECT_EQ(linesFound(buffer, pattern), expected) << qPrintable(pattern) << " on one " << onOne;
        }
    }
}

} // namespace

// With (?s) PCRE2 ties a leading .* to where the match starts, and a dot does not step over a byte
// that is not UTF-8: over a chunk, a line that begins with one fails, and the scan must still find
// the lines after it. The invalid bytes here never stand before a match, so a line matched on its
// own finds what a plain match finds.
TEST(FileSearch, APatternWhoseDotTakesALineFeedFindsTheLinesAfterOneThatFails)
{
    QByteArray bytes;
    for (int i = 0; i < 30000; ++i) {
        if (i % 7 == 3)
            bytes += "\xff bad byte " + QByteArray::number(i);
        else if (i % 11 == 5)
            bytes += "x " + QByteArray::number(i) + " ERROR then \xff";
        else
            bytes += "line " + QByteArray::number(i) + (i % 3 == 0 ? " ERROR here" : " ok");
        bytes += i % 5 == 0 ? "\r\n" : "\n";
    }
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("dotall.log", bytes)));
    expectPlainMatchLines(buffer, bytes,
                          {QStringLiteral("(?s).*ERROR"), QStringLiteral("(?s)(.*)ERROR"),
                           QStringLiteral("(?s).*(ERROR)"), QStringLiteral("(?s:.*)ERROR"),
                           QStringLiteral("(?is).*error"), QStringLiteral("(?s).*(ERROR|WARN)"),
                           QStringLiteral("(?s)line.*ERROR.*")},
                          5000);
}

// Over a chunk a lookaround sees the line feed and the next line: a match it finds there is only a
// candidate for its line. Braces are read as the running PCRE2 reads them.
TEST(FileSearch, ShortcutsReadThePatternAsPcre2Does)
{
    QByteArray bytes;
    const QByteArray lines[] = {"xa",   "xa ",         "a{,3}b", "aab",     "b",    "x{2, 3}y",       "xxy",
                                "xxxy", "a{ 2 , 3 }b", "aaab",   "cost $5", "id=1", "k \xe2\x84\xaa", "end"};
    for (int i = 0; i < 12000; ++i)
        bytes += lines[i % std::size(lines)] + QByteArray(i % 4 == 0 ? "\r\n" : "\n");
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("shortcuts.log", bytes)));
    expectPlainMatchLines(buffer, bytes,
                          {QStringLiteral("a(?*\\s)"), QStringLiteral("a(*napla:\\s)"),
                           QStringLiteral("a(?=\\s)"), QStringLiteral("a{,3}b"), QStringLiteral("x{2, 3}y"),
                           QStringLiteral("a{ 2 , 3 }b"), QStringLiteral("\\Q$\\E5"),
                           QStringLiteral("[$]\\d"), QStringLiteral("id\\x3d\\d"), QStringLiteral("\\Qa{\\E"),
                           QStringLiteral("(?i)K"), QStringLiteral("^(?:a{,3}b)$")},
                          0);
}
