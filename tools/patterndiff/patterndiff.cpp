// The long run of the pattern differential: generated patterns, in batches, over a seeded log, on
// every path of the file search against a plain match of each line; each disagreement is made as
// small as it goes (the line alone where that still shows it, then the pattern and the line cut
// down step by step) and printed with its path.
// Usage: skelvane_patterndiff [--seeds=1,2,...] [--patterns=N] [--lines=N] [--batch=N] [--first=N]
//        [--no-long-lines] [--no-shrink] [--list] [--log=FILE]
//        skelvane_patterndiff --pattern=TEXT [--subject=BYTES | --log=FILE]
// --patterns: per seed; --first: skips that many patterns of each seed first; --list prints every
// pattern with its hit count. --log: over that file instead of the seeded log (and, for a pattern
// that costs too much over its lines of 64 KiB or more, over the file without them). --pattern checks one
// typed pattern on every path over the bytes given (C escapes such as \n, \r, \xff read), over the file
// given, or over the first seed's log.
#include "PatternDifferential.h"
#include "PatternGenerator.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/RipGrepEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>

using namespace PatternDifferential;

namespace {

// What the command line sets, with the values used where an option is absent. A pattern that is
// not empty makes main check that one alone; a null subject makes checkOne() turn to the log file,
// and without one to the seeded log.
struct Settings
{
    std::vector<uint64_t> seeds{1};
    int patterns = 1000;
    int lines = 12000;
    int batch = 40;
    int first = 0;
    bool longLines = true;
    bool shrink = true;
    bool list = false;
    QString pattern;
    QByteArray subject;
    QString logFile;
};

// Bytes as C would write them: printable ASCII as it is, the rest escaped.
QString shown(const QByteArray& bytes)
{
    QString out;
    for (const char c : bytes) {
        // Through unsigned char, so that 0xff is 255 and not -1 where char is signed; it is then
        // written \xff, and a line feed \x0a.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\')
            out += QStringLiteral("\\\\");
        else if (byte >= 0x20 && byte < 0x7f)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Goes by way of UTF-8, so a character outside ASCII appears as its bytes: é as \xc3\xa9.
QString shown(const QString& text)
{
    return shown(text.toUtf8());
}

// Reads back what shown() writes, and the short forms for line feed, carriage return, tab and NUL
// besides. A backslash before any other character yields that character, which is how a doubled
// backslash becomes one.
QByteArray unescaped(const QString& text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char next = in[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 'r')
            out += '\r';
        else if (next == 't')
            out += '\t';
        else if (next == '0')
            out += '\0';
        else if (next == 'x' && i + 2 < in.size()) {
            // For \xff the two digits give 255, one byte, and the index then moves past both. With
            // fewer than two characters after it, the x falls to the last branch and stands for
            // itself.
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += next;
    }
    return out;
}

// A failed or short write is reported on stderr and the path is returned all the same. The file is
// closed when the function returns, so its buffered bytes are on disk before a caller opens the
// path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

// Ends the program with status 2 where the file can't be opened, so callers need no check of their
// own.
QByteArray readLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return file.readAll();
}

// The lines of bytes shorter than 64 KiB.
QByteArray withoutLongLines(const QByteArray& bytes)
{
    constexpr qsizetype kLong = 64 * 1024;
    QByteArray kept;
    // A line of exactly 65536 bytes is dropped. Each kept line gets a line feed, so the result
    // ends in one even if the input did not.
    for (const Line& line : lines(bytes))
        if (line.size < kLong)
            kept += QByteArray(line.data, line.size) + '\n';
    return kept;
}

// Whether the path still differs from the plain match on bytes, in the same way (a pattern refused
// or not, a hit or not).
struct Check
{
    const QTemporaryDir& dir;
    Path path;
    // Whether the plain match compiled the pattern that first disagreed; each trial is held to the
    // same.
    bool compiled;
    // Counts every trial, whatever its outcome. shrink() bounds its work by this number.
    int runs = 0;

    // Repeats the whole comparison for one candidate: the plain match first, then a fresh buffer
    // over the bytes, searched on the one path. An empty Difference means the candidate does not
    // show the disagreement and must not replace the present one. Each call writes over the same
    // small.log.
    Difference differs(const QByteArray& bytes, const PatternGenerator::Node& tree)
    {
        ++runs;
        const QString pattern = PatternGenerator::render(tree);
        // A smaller pattern that backtracks for too long is passed over.
        const Expected want = expected(lines(bytes), pattern, PatternGenerator::render(tree, true), 2000);
        // Without the first test, a candidate cut into bad syntax could pass for a smaller form of
        // a pattern that compiled, and the result would show another disagreement.
        if (want.compiled != compiled || want.costly)
            return {};
        DynamicBuffer buffer(QFileInfo(writeFile(dir, QStringLiteral("small.log"), bytes)));
        buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
        const std::vector<Found> found = run(buffer, path, {pattern});
        return difference(want, found.front());
    }
};

// What shrink() arrives at. The line is filled in just where alone is true; otherwise the
// disagreement was not reproduced on one line and the caller prints a note instead.
struct Shrunk
{
    QString pattern;
    QByteArray line;
    bool alone = false;
    QString difference;
};

// Works in three stages: the log is cut to one line, then the pattern is made smaller over that
// subject, then the line is shortened under the smaller pattern. A change is kept only if the path
// still differs after it, so no stage can lose a disagreement the stage before it had.
Shrunk shrink(const QTemporaryDir& dir, const QByteArray& bytes, const PatternGenerator::Pattern& pattern,
              const Path& path, const Difference& first, bool compiled)
{
    // One counter runs through all stages: the pattern stage stops at 3000 trials, and the line
    // stage goes on from there up to 6000 in total.
    Check check{dir, path, compiled};
    QByteArray subject = bytes;
    Shrunk result;
    const std::vector<Line> all = lines(bytes);
    // A difference that names no line, or one beyond the log, can't be tried on its own line. It
    // is tried on a one-letter log instead, as it may not depend on the text at all.
    if (first.line >= 0 && first.line < qint64(all.size())) {
        const Line& line = all[size_t(first.line)];
        const QByteArray alone(line.data, line.size);
        // The line is tried with its line feed first and then without, since a disagreement may
        // hang on how the text ends.
        for (const QByteArray& candidate : {alone + '\n', alone}) {
            if (!check.differs(candidate, pattern.tree).none()) {
                subject = candidate;
                result.alone = true;
                break;
            }
        }
    } else if (!check.differs("x\n", pattern.tree).none()) {
        subject = "x\n";
        result.alone = true;
    }
    PatternGenerator::Node tree = pattern.tree;
    // Smaller patterns while one still shows it.
    for (bool progress = true; progress && check.runs < 3000;) {
        progress = false;
        for (const PatternGenerator::Node& candidate : PatternGenerator::smaller(tree)) {
            if (check.runs >= 3000)
                break;
            if (!check.differs(subject, candidate).none()) {
                tree = candidate;
                progress = true;
                break;
            }
        }
    }
    // A shorter line, by ever smaller cuts.
    if (result.alone) {
        // The line feed is set aside and put back for each trial, so the cuts can't remove it and
        // the ending chosen above stays.
        const bool ended = subject.endsWith('\n');
        QByteArray text = ended ? subject.chopped(1) : subject;
        // A text of 20 bytes is tried with cuts of 10, 5, 2 and 1 bytes. The lower bound of 1 lets
        // a text of a single byte be tried too. Cuts go by bytes, so they may split a character of
        // several bytes.
        for (qsizetype cut = std::max<qsizetype>(text.size() / 2, 1); cut >= 1 && check.runs < 6000;
             cut /= 2) {
            // After a cut that is kept the position stays, because the bytes that followed have
            // moved there; otherwise it steps over the piece that was needed.
            for (qsizetype at = 0; at + cut <= text.size() && check.runs < 6000;) {
                QByteArray less = text;
                less.remove(at, cut);
                if (!check.differs(ended ? less + '\n' : less, tree).none())
                    text = less;
                else
                    at += cut;
            }
        }
        subject = ended ? text + '\n' : text;
    }
    result.pattern = PatternGenerator::render(tree);
    result.line = result.alone ? (subject.endsWith('\n') ? subject.chopped(1) : subject) : QByteArray();
    // The text passed in belongs to the whole log and the full pattern, so the final pair is run
    // once more for a text that fits it.
    result.difference = check.differs(subject, tree).text;
    return result;
}

// The known cause a disagreement most likely has, from what the pattern holds; the rest are
// looked into by hand.
QString cause(const PatternGenerator::Pattern& pattern)
{
    using G = PatternGenerator;
    // The features are bit flags, and this case needs both. It is tested first, so a pattern that
    // also has the Byte flag is counted here.
    if ((pattern.features & G::NotEmpty) && (pattern.features & G::MayBeEmpty))
        return QStringLiteral("(*NOTEMPTY) on a pattern that may match empty");
    if (pattern.features & G::Byte)
        return QStringLiteral("\\C");
    return QStringLiteral("other");
}

Settings parse(const QStringList& arguments)
{
    Settings settings;
    for (const QString& argument : arguments.mid(1)) {
        // Everything after the first equals sign, later ones included: "--pattern=a=b" gives
        // "a=b". An option without one gives an empty value.
        const QString value = argument.section(QLatin1Char('='), 1);
        if (argument.startsWith(QStringLiteral("--seeds="))) {
            // The given seeds replace the default seed 1 rather than join it.
            settings.seeds.clear();
            for (const QString& seed : value.split(QLatin1Char(',')))
                settings.seeds.push_back(seed.toULongLong());
        } else if (argument.startsWith(QStringLiteral("--patterns="))) {
            settings.patterns = value.toInt();
        } else if (argument.startsWith(QStringLiteral("--lines="))) {
            settings.lines = value.toInt();
        } else if (argument.startsWith(QStringLiteral("--batch="))) {
            // A batch of 0 would never advance the loop in main, so the least is 1.
            settings.batch = std::max(1, value.toInt());
        } else if (argument.startsWith(QStringLiteral("--first="))) {
            settings.first = value.toInt();
        } else if (argument == QStringLiteral("--no-long-lines")) {
            settings.longLines = false;
        } else if (argument == QStringLiteral("--no-shrink")) {
            settings.shrink = false;
        } else if (argument == QStringLiteral("--list")) {
            settings.list = true;
        } else if (argument.startsWith(QStringLiteral("--pattern="))) {
            settings.pattern = value;
        } else if (argument.startsWith(QStringLiteral("--subject="))) {
            settings.subject = unescaped(value);
        } else if (argument.startsWith(QStringLiteral("--log="))) {
            settings.logFile = value;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--seeds=1,2,...] [--patterns=N] [--lines=N] [--batch=N] [--first=N] "
                         "[--no-long-lines] [--no-shrink] [--list] [--log=FILE]\n       %s --pattern=TEXT "
                         "[--subject=BYTES]\n",
                         qPrintable(arguments.value(0)), qPrintable(arguments.value(0)));
            // Status 2 keeps a wrong call apart from 1, which stands for disagreements found.
            std::exit(2);
        }
    }
    return settings;
}

// One typed pattern on every path: what each finds beside the plain match.
int checkOne(const QTemporaryDir& dir, const Settings& settings, const std::vector<Path>& paths)
{
    // Typed bytes come before a log file, and a log file before the log made from the first seed.
    const QByteArray bytes = !settings.subject.isNull()   ? settings.subject
                             : !settings.logFile.isEmpty() ? readLog(settings.logFile)
                                                           : log(settings.seeds.front(), settings.lines, settings.longLines);
    // The typed pattern stands in both places, as there is no generated tree to give the plain
    // match a text of its own.
    const Expected want = expected(lines(bytes), settings.pattern, settings.pattern);
    std::printf("plain match: %s, %zu hits\n",
                want.compiled ? "compiled" : qPrintable(QStringLiteral("refused: ") + want.error),
                want.hits.size());
    DynamicBuffer buffer(QFileInfo(writeFile(dir, QStringLiteral("one.log"), bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    int differing = 0;
    for (const Path& path : paths) {
        const std::vector<Found> found = run(buffer, path, {settings.pattern});
        // The function's name is qualified because the variable being declared already hides it in
        // its own initialiser.
        const Difference difference = PatternDifferential::difference(want, found.front());
        differing += difference.none() ? 0 : 1;
        // A notice is printed beside the result but does not by itself count as a difference.
        const QString notice = unsearchedNotice(found.front());
        std::printf("%s: %zu hits%s%s%s\n", qPrintable(path.name()), found.front().hits.size(),
                    notice.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(notice)),
                    difference.none() ? ", agrees" : "; ", qPrintable(difference.text));
    }
    return differing == 0 ? 0 : 1;
}

} // namespace

// For each seed, patterns are generated in batches, planned onto the whole log or the one without
// long lines, checked on every path, and any disagreement is grouped by pattern, shrunk and
// printed. The totals run over all seeds.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Line buffering lets each result appear as soon as it is found, even into a file or a pipe.
    // It has to be set before the first output to stdout.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Settings settings = parse(app.arguments());
    // Holds the logs and the small files of the trials; the directory is deleted with this object,
    // so it must outlive everything that reads from it.
    QTemporaryDir dir;
    const std::vector<Path> paths = everyPath();
    if (!settings.pattern.isEmpty())
        return checkOne(dir, settings, paths);
    QElapsedTimer total;
    total.start();
    qint64 patterns = 0;
    qint64 refused = 0;
    qint64 hitAny = 0;
    qint64 hitMost = 0;
    qint64 costly = 0;
    qint64 unchecked = 0;
    qint64 linesSearched = 0;
    qint64 disagreements = 0;
    qint64 unsearchable = 0;
    // Ordered maps, so the closing tables come out sorted by name.
    std::map<QString, int> byPath;
    std::map<QString, int> byCause;
    for (const uint64_t seed : settings.seeds) {
        // With --log the text is the same for every seed, and the seeds vary just the patterns.
        const QByteArray given = settings.logFile.isEmpty() ? QByteArray() : readLog(settings.logFile);
        Log full(dir.filePath(QStringLiteral("full.log")),
                 given.isNull() ? log(seed, settings.lines, settings.longLines) : given);
        Log plain(dir.filePath(QStringLiteral("short.log")),
                  given.isNull() ? log(seed, settings.lines, false) : withoutLongLines(given));
        PatternGenerator generator(seed);
        // Skipped patterns are still generated, because each one moves the generator on. With
        // --first=200 the first one checked is number 200, the same pattern that number has in a
        // run from 0.
        for (int i = 0; i < settings.first; ++i)
            generator.next();
        // Advanced at the end by the size of the batch: 100 patterns in batches of 40 go as 40, 40
        // and 20.
        for (int done = 0; done < settings.patterns;) {
            const int count = std::min(settings.batch, settings.patterns - done);
            // Each pattern over the whole log, or where it costs too much over its long lines,
            // over the log without them.
            std::vector<PatternGenerator::Pattern> batches[2];
            // These three run in parallel: first index 0 for the whole log and 1 for the one
            // without long lines, then the same position for a pattern, its expected result and
            // its number. The numbers are kept because a position in a batch no longer gives them
            // once patterns are split or left out.
            std::vector<Expected> wanted[2];
            std::vector<int> numbers[2];
            for (int i = 0; i < count; ++i) {
                PatternGenerator::Pattern pattern = generator.next();
                const int number = settings.first + done + i;
                // This goes to stderr before the plain match is planned, so the pattern at work is
                // known while it runs; the hit count follows on stdout afterwards.
                if (settings.list)
                    std::fprintf(stderr, "%d %s%s\n", number, qPrintable(shown(pattern.text)),
                                 pattern.referenceText == pattern.text
                                     ? ""
                                     : qPrintable(QStringLiteral("  (the plain match runs %1)")
                                                      .arg(shown(pattern.referenceText))));
                Plan planned = plan(full, plain, pattern);
                // A reference into the plan, moved from further down, so every count and print
                // that reads it has to come before that move.
                Expected& want = planned.expected;
                if (planned.where == Plan::Where::Nowhere) {
                    // A pattern checked nowhere enters no batch and none of the counts below, yet
                    // it keeps its number and is part of the total.
                    ++unchecked;
                    if (settings.list)
                        std::printf("%d\tnot checked\t%s\n", number, qPrintable(shown(pattern.text)));
                    continue;
                }
                const int which = planned.where == Plan::Where::Whole ? 0 : 1;
                costly += which;
                refused += want.compiled ? 0 : 1;
                hitAny += want.hits.empty() ? 0 : 1;
                // More than half: in a log of 12000 lines, 6001 hits count and 6000 do not.
                hitMost += qint64(want.hits.size()) * 2 > qint64(full.lines().size()) ? 1 : 0;
                linesSearched += qint64((which == 0 ? full : plain).lines().size());
                if (settings.list)
                    std::printf(
                        "%d\t%zu%s\t%s\n", number, want.hits.size(), which == 1 ? " costly" : "",
                        want.compiled
                            ? qPrintable(shown(pattern.text))
                            : qPrintable(QStringLiteral("%1  [%2]").arg(shown(pattern.text), want.error)));
                batches[which].push_back(std::move(pattern));
                wanted[which].push_back(std::move(want));
                numbers[which].push_back(number);
            }
            for (int which = 0; which < 2; ++which) {
                Log& on = which == 0 ? full : plain;
                // Each pattern once, with every path it differs on; made small on the first.
                std::map<size_t, std::vector<Disagreement>> byPattern;
                std::vector<QString> notices;
                // check() reports each pattern and path apart. Grouped by position, a pattern that
                // differs on three paths is one disagreement, and the map keeps the order in which
                // the patterns were generated.
                for (const Disagreement& found : check(on, batches[which], wanted[which], paths, &notices))
                    byPattern[found.pattern].push_back(found);
                unsearchable += std::count_if(notices.begin(), notices.end(),
                                              [](const QString& notice) { return !notice.isEmpty(); });
                for (const auto& [index, found] : byPattern) {
                    const PatternGenerator::Pattern& pattern = batches[which][index];
                    // The cause is read from the pattern as generated, not from its shrunk form,
                    // and is counted once per pattern, while the paths are counted one by one.
                    const QString why = cause(pattern);
                    ++disagreements;
                    ++byCause[why];
                    for (const Disagreement& one : found)
                        ++byPath[one.path.name()];
                    std::printf("DISAGREE seed %llu pattern %d%s, cause: %s\n  pattern: %s\n",
                                static_cast<unsigned long long>(seed), numbers[which][index],
                                which == 1 ? " (log without long lines)" : "", qPrintable(why),
                                qPrintable(shown(pattern.text)));
                    for (const Disagreement& one : found)
                        std::printf("  on %s: %s\n", qPrintable(one.path.name()),
                                    qPrintable(one.difference.text));
                    if (settings.shrink) {
                        // Shrinking follows the first differing path alone, with the log this
                        // batch ran on; the result need not show the disagreement on the other
                        // paths listed.
                        const Shrunk small = shrink(dir, on.bytes(), pattern, found.front().path,
                                                    found.front().difference, wanted[which][index].compiled);
                        std::printf("  minimal pattern: %s\n  minimal line: %s\n  %s\n",
                                    qPrintable(shown(small.pattern)),
                                    small.alone
                                        ? qPrintable(QLatin1Char('"') + shown(small.line) + QLatin1Char('"'))
                                        : "(not alone: the whole log)",
                                    qPrintable(small.difference));
                    }
                }
            }
            // The whole batch counts, patterns left unchecked included; otherwise the loop would
            // generate more than were asked for.
            done += count;
            patterns += count;
            std::fprintf(stderr, "seed %llu: %d patterns, %lld disagreements, %.0f s\n",
                         static_cast<unsigned long long>(seed), done, static_cast<long long>(disagreements),
                         double(total.elapsed()) / 1000);
        }
    }
    // The groups overlap: a costly pattern with a hit is in both counts. The pattern-lines are
    // those of one path, each pattern adding the lines of the log it ran on.
    std::printf("\n%lld patterns (%lld refused by PCRE2, %lld with a hit, %lld hitting most lines, %lld too "
                "costly over the long lines and checked without them, %lld too costly anywhere and not "
                "checked, %lld with lines that could not be searched, each the same on every path), %lld "
                "pattern-lines on each of %zu paths, seeds",
                static_cast<long long>(patterns), static_cast<long long>(refused),
                static_cast<long long>(hitAny), static_cast<long long>(hitMost),
                static_cast<long long>(costly), static_cast<long long>(unchecked),
                static_cast<long long>(unsearchable), static_cast<long long>(linesSearched), paths.size());
    for (const uint64_t seed : settings.seeds)
        std::printf(" %llu", static_cast<unsigned long long>(seed));
    std::printf(", %.1f s; %lld disagreements\n", double(total.elapsed()) / 1000,
                static_cast<long long>(disagreements));
    // These counts add up to the disagreements, as each has one cause; those by path can add up to
    // more.
    std::printf("by cause (patterns):\n");
    for (const auto& [why, count] : byCause)
        std::printf("  %s: %d\n", qPrintable(why), count);
    std::printf("by path (pattern-paths):\n");
    for (const auto& [path, count] : byPath)
        std::printf("  %s: %d\n", qPrintable(path), count);
    // Status 0 means that no checked pattern differed on any path; patterns too costly to check do
    // not change it.
    return disagreements == 0 ? 0 : 1;
}
