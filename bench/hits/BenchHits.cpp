// A differential check of the file search: each pattern's hits from the in-process engine and the
// library's PCRE2 mode, on one processor and on all, beside a plain match of each line alone
// (PCRE2's interpreter, UTF with invalid UTF allowed, a leading .* tying the pattern to no start).
// Prints a table of the lines each finds and whether its groups agree (on lines of UTF-8 and on the
// others apart), and exits 1 where a line or a group differs. Usage: bench_hits [LOGFILE] [--pattern=P]...
// Without a log it writes one with skelvane_loggen --format=mixed (bytes that are not UTF-8, CR LF,
// NUL, lines of 70 KiB) beside the other benchmarks' logs. FRAMEWORKS_DIR in the environment names
// the folder of the line-search library.
#include "logfile/DynamicBuffer.h"
#include "logfile/PlainMatch.h"
#include "logfile/RipGrepEngine.h"
#include "logfile/TestTargets.h"
#include "platform/Disposal.h"
#include "platform/OneProcessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <vector>

namespace {

// The patterns a shortcut of the scan could drop or change a hit of, on the mixed log.
const char* const kPatterns[] = {
    "ERROR",
    ".*ERROR",
    "(?s).*ERROR",
    "(?s)(.*)ERROR",
    "(.*)ERROR",
    "^.*ERROR",
    ".*?(\\d+)ms",
    "(?s).*?took=(\\d+)",
    ".*\\x{20ac}",
    ".*ERROR(.*)",
    ".{20}ERROR",
    "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d",
    "ms$",
    "^\\S+ \\S+ (ERROR|WARN )",
    "timeout|handshake|drained",
    "(DEBUG|WARN) \\[T(\\d+)\\]",
    "took=(\\d{4})ms",
    "took=\\d{4}ms",
    "(\\d+\\.\\d+\\.\\d+\\.\\d+).*?(\\d+)ms",
    "id=0x([0-9a-f]{8})",
    "ip=10\\.(\\d+)\\.",
    "user=(\\S+)",
    "\\S+ ERROR",
    "[^x]ERROR",
    "[^\\x00-\\x7f]",
    "\\x{20ac}",
    "\\x{1f600}",
    "(?i)k",
    "(?i)caf\\x{e9}",
    "caf\\x{e9}\\b",
    "\\x00",
    "\\r",
    "\\t(\\w+)",
    "\\bice\\b",
    "a{,3}b",
    "x{2, 3}y",
    "a\\{,3\\}b",
    "x\\{ ?2, ?3\\}y",
    "(?<=\\[T)\\d+",
    "ERROR(?= took)",
    "(?<!user=)al",
    "x{100,}ERROR",
    "(?m)^2026",
    "\\W\\d{3}ms",
};

std::vector<HitLine> searchHits(DynamicBuffer& buffer, qint64 engine, const QString& pattern, QString& error)
{
    TestTarget target(engine);
    buffer.doParallelSearch(0, buffer.getMaxFileLine(), {pattern}, {&target}, nullptr);
    error = target.errors.join(QStringLiteral("; "));
    return hitLines(target.results);
}

struct Agreement
{
    bool lines = true;
    qint64 firstLine = -1; // the first line one finds and the other not
    qint64 validGroupsDiffer = 0;
    qint64 invalidGroupsDiffer = 0;
};

Agreement compare(const std::vector<HitLine>& found, const std::vector<HitLine>& expected)
{
    Agreement agreement;
    size_t i = 0;
    for (; i < found.size() && i < expected.size(); ++i) {
        if (found[i].number != expected[i].number) {
            agreement.lines = false;
            agreement.firstLine = std::min(found[i].number, expected[i].number);
            return agreement;
        }
        if (found[i].groups != expected[i].groups)
            ++(expected[i].valid ? agreement.validGroupsDiffer : agreement.invalidGroupsDiffer);
    }
    if (found.size() != expected.size()) {
        agreement.lines = false;
        agreement.firstLine = i < found.size() ? found[i].number : expected[i].number;
    }
    return agreement;
}

} // namespace

int main(int argc, char** argv)
{
    Disposal::returnFreedMemoryPromptly();
    QCoreApplication app(argc, argv);
    QString path = QStringLiteral("/tmp/skelvane_bench_mixed.log");
    QStringList patterns;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--pattern=")))
            patterns.append(argument.mid(10));
        else
            path = argument;
    }
    if (patterns.isEmpty())
        for (const char* text : kPatterns)
            patterns.append(QString::fromUtf8(text));
    if (!qEnvironmentVariableIsEmpty("FRAMEWORKS_DIR"))
        RipGrepEngine::setDefaultFrameworksDir(qEnvironmentVariable("FRAMEWORKS_DIR"));
    if (!QFile::exists(path)) {
        const QString loggen = QCoreApplication::applicationDirPath() + QStringLiteral("/skelvane_loggen");
        if (QProcess::execute(
                loggen, {path, QStringLiteral("--lines=300000"), QStringLiteral("--format=mixed")}) != 0) {
            std::fprintf(stderr, "%s could not write %s\n", qPrintable(loggen), qPrintable(path));
            return 2;
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 2;
    }
    const QByteArray bytes = file.readAll();
    DynamicBuffer buffer{QFileInfo(path)};
    qint64 invalidLines = 0;
    qint64 longLines = 0;
    qint64 crlfLines = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        end = end < 0 ? bytes.size() : end;
        const QByteArray line = bytes.mid(start, end - start);
        invalidLines += QString::fromUtf8(line).toUtf8() != line;
        longLines += line.size() >= 64 * 1024;
        crlfLines += line.endsWith('\r');
        start = end + 1;
    }
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadText = load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray();
    std::printf("file: %s (%lld bytes, %lld lines: %lld not UTF-8, %lld of 64 KiB or more, %lld CR LF); "
                "load: %s\n",
                qPrintable(path), static_cast<long long>(bytes.size()),
                static_cast<long long>(buffer.getMaxFileLine()), static_cast<long long>(invalidLines),
                static_cast<long long>(longLines), static_cast<long long>(crlfLines), loadText.constData());
    std::printf("%-36s %9s %15s %15s %15s %15s %12s %12s\n", "pattern", "plain", "pcre2 1 CPU", "pcre2 all",
                "rppcre2 1 CPU", "rppcre2 all", "groups UTF-8", "groups other");
    bool agreed = true;
    for (const QString& pattern : patterns) {
        const std::vector<HitLine> expected = plainMatchLines(bytes, pattern);
        struct Run
        {
            qint64 engine;
            bool one;
        };
        const Run runs[] = {{FileSearchTarget::PCRE2, true},
                            {FileSearchTarget::PCRE2, false},
                            {FileSearchTarget::RP_PCRE2, true},
                            {FileSearchTarget::RP_PCRE2, false}};
        QString cells[4];
        qint64 validGroups = 0;
        qint64 invalidGroups = 0;
        for (int r = 0; r < 4; ++r) {
            QString error;
            std::vector<HitLine> found;
            {
                const OneProcessor pinned(runs[r].one);
                found = searchHits(buffer, runs[r].engine, pattern, error);
            }
            const Agreement agreement = compare(found, expected);
            cells[r] =
                QString::number(found.size()) +
                (agreement.lines ? QStringLiteral(" =") : QStringLiteral(" @%1").arg(agreement.firstLine));
            if (!error.isEmpty())
                cells[r] += QStringLiteral(" !");
            // The library gives lines alone: its groups are the hit block's, as the in-process ones.
            validGroups = std::max(validGroups, agreement.validGroupsDiffer);
            invalidGroups = std::max(invalidGroups, agreement.invalidGroupsDiffer);
            agreed = agreed && agreement.lines && agreement.validGroupsDiffer == 0 &&
                     agreement.invalidGroupsDiffer == 0 && error.isEmpty();
            if (!error.isEmpty())
                std::fprintf(stderr, "%s: %s\n", qPrintable(pattern), qPrintable(error));
        }
        const auto groups = [](qint64 differ) {
            return differ ? QStringLiteral("%1 differ").arg(differ) : QStringLiteral("same");
        };
        std::printf("%-36s %9lld %15s %15s %15s %15s %12s %12s\n", qPrintable(pattern),
                    static_cast<long long>(expected.size()), qPrintable(cells[0]), qPrintable(cells[1]),
                    qPrintable(cells[2]), qPrintable(cells[3]), qPrintable(groups(validGroups)),
                    qPrintable(groups(invalidGroups)));
        std::fflush(stdout);
    }
    std::printf("%s\n", agreed ? "every line and every group agrees with the plain match"
                               : "DIFFERENCES: see the cells not marked =");
    return agreed ? 0 : 1;
}
