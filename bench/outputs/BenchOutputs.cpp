// Times a table of a million rows and five columns from its run's hits to the screen, its sort,
// its search of every cell and its CSV export, next to rg -c of the pattern and a plain write of the
// same bytes in the same run; then places 250 000, 500 000 and 1 000 000 lines "by lines" into a
// report of as many, to show the merge grows linearly.
// Usage: bench_outputs [LOGFILE]   (without a file, skelvane_loggen writes a 1 GiB one)
#include "BenchMemory.h"
#include "logfile/DynamicBuffer.h"
#include "outputs/ReportCommand.h"
#include "outputs/ReportGeneration.h"
#include "outputs/SystemCommandGeneration.h"
#include "outputs/TableCommand.h"
#include "outputs/TableExport.h"
#include "outputs/TableGeneration.h"
#include "outputs/widgets/ActionTableWindow.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <cstdio>

namespace {

// Five columns of about a tenth of the lines: time, level, thread, id and a took of 900 to 999 ms.
const QString kPattern =
    QStringLiteral(R"((\d\d:\d\d:\d\d\.\d{3}) (\w+) +\[(T\d+)\] \w+ id=0x([0-9a-f]{8}) took=(9\d\d)ms)");
// Anchored at the start: an id cell such as ab12cd34 fits, 12ab34cd does not. The time, thread and
// took cells begin with a digit or a T, so they give no hits.
const QString kCellPattern = QStringLiteral("^ab");

} // namespace

// The stages run in a fixed order on shared data: the hits feed the table, its sorts change the
// model that the cell search and the export then read, and the same hits fill the reports at the
// end. The targets are only printed, so a slow run still returns 0; 1 means that the generator
// failed or a RuntimeException was caught.
int main(int argc, char** argv)
{
    // This has to come before the QApplication is constructed, which picks the platform plugin
    // then. A platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/skelvane_bench_1g.log");
    // An existing file is used whatever its size, and a path given as argument that does not exist
    // is generated too.
    if (!QFileInfo::exists(path)) {
        const QString loggen = QCoreApplication::applicationDirPath() + "/skelvane_loggen";
        // Blocks until the generator ends. A program that could not be started or that crashed
        // also gives a value other than 0.
        if (QProcess::execute(loggen, {path, QStringLiteral("--bytes=1073741824")}) != 0) {
            std::fprintf(stderr, "could not run %s\n", qPrintable(loggen));
            return 1;
        }
    }
    try {
        // The extra parentheses are needed: without them the line would declare a function named
        // buffer instead of opening the file.
        DynamicBuffer buffer((QFileInfo(path)));
        QElapsedTimer timer;
        timer.start();
        const SearchResults hits = buffer.doSearch(0, buffer.getMaxFileLine(), kPattern, QString());
        const qint64 searchMs = timer.elapsed();
        qint64 rgHits = 0;
        const qint64 rgMs = rgCountMs(kPattern, path, &rgHits);
        std::printf("file search: %lld hits in %lld ms (rg -c: %lld lines in %lld ms)\n",
                    (long long)hits.size(), (long long)searchMs, (long long)rgHits, (long long)rgMs);

        TableCommand command;
        command.name = QStringLiteral("bench");
        command.headers = {"time", "level", "thread", "id", "took"};
        // Capture groups of kPattern in the order of the headers, so table column 0 shows group 1.
        command.columnGroups = {1, 2, 3, 4, 5};
        const qint64 rssBefore = residentKiB();
        timer.restart();
        TableRows rows = TableGeneration::collectRows(hits, command.columnGroups);
        const qint64 rowsMs = timer.elapsed();
        // Read now because the rows are moved into the window below, while later figures still
        // need the count.
        const qint64 rowCount = rows.rowCount();
        ActionTableWindow window(nullptr);
        window.setWindowTitle(command.title());
        window.setTable(command, std::move(rows));
        window.show();
        // No event loop runs here, so the painting is forced at once to be part of the measured
        // time.
        window.resultsListBox()->viewport()->repaint();
        // The timer has run since before collectRows, so this figure includes rowsMs.
        const qint64 openMs = timer.elapsed();
        // The growth in resident memory covers the window as well as the rows: 200000 KiB more for
        // 1000000 rows prints 205 bytes a row. The divisor is at least 1, for a run without hits.
        std::printf("table of %lld rows x 5: opened in %lld ms (rows made in %lld ms; %.0f bytes a row) "
                    "[target <= 1000 ms]\n",
                    (long long)rowCount, (long long)openMs, (long long)rowsMs,
                    double(residentKiB() - rssBefore) * 1024.0 / double(std::max<qint64>(rowCount, 1)));

        // A post-run system command reads every result's match first, as the table's rows do.
        timer.restart();
        const bool lacking = SystemCommandGeneration::anyWithoutMatch(hits);
        std::printf("system command's look at the %lld results' matches: %lld ms (%s)\n",
                    (long long)hits.size(), (long long)timer.elapsed(),
                    lacking ? "one lacks" : "all have one");

        ActionTableModel& model = *window.tableModel();
        {
            timer.restart();
            const QByteArray csv = TableExport::csvText(model);
            std::printf("CSV text of the rows as made: %.1f MB in %lld ms\n", double(csv.size()) / 1e6,
                        (long long)timer.elapsed());
        }
        // Each sort starts from the order the one before it left, and the last leaves the rows
        // ascending by took for the search and exports below.
        for (int column : {3, 0, 4}) {
            timer.restart();
            model.sort(column, column == 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
            window.resultsListBox()->viewport()->repaint();
            std::printf("sort by %s: %lld ms [target <= 2000 ms]\n", qPrintable(command.headers[column]),
                        (long long)timer.elapsed());
        }

        timer.restart();
        const auto cells = model.findCells(Pcre2Regex::compile(kCellPattern, 0, true));
        const qint64 findMs = timer.elapsed();
        std::printf("search of %lld cells for %s: %lld hits in %lld ms [target <= 1000 ms]\n",
                    (long long)rowCount * 5, qPrintable(kCellPattern), (long long)cells.size(),
                    (long long)findMs);

        {
            timer.restart();
            const QByteArray csv = TableExport::csvText(model);
            std::printf("CSV text of the sorted rows: %.1f MB in %lld ms\n", double(csv.size()) / 1e6,
                        (long long)timer.elapsed());
        }
        const QString csvPath = QStringLiteral("/tmp/skelvane_bench_table.csv");
        timer.restart();
        TableExport::saveCsv(model, csvPath);
        // At least 1 ms, since the rates below divide by it.
        const qint64 csvMs = std::max<qint64>(timer.elapsed(), 1);
        const qint64 csvBytes = QFileInfo(csvPath).size();
        // Built before the timer restarts, so filling the memory is not counted as writing.
        QByteArray same(csvBytes, 'x');
        timer.restart();
        {
            // The block's end closes the file, which flushes Qt's buffer before the time is read.
            QFile plain(QStringLiteral("/tmp/skelvane_bench_plain.bin"));
            plain.open(QIODevice::WriteOnly);
            plain.write(same);
        }
        const qint64 plainMs = std::max<qint64>(timer.elapsed(), 1);
        // Bytes / 1000 / ms is MB/s: 80000000 bytes in 500 ms give 160.
        std::printf("CSV export: %.1f MB in %lld ms, %.0f MB/s (a plain write of as many bytes: %.0f MB/s) "
                    "[target >= 100 MB/s]\n",
                    double(csvBytes) / 1e6, (long long)csvMs, double(csvBytes) / 1e3 / double(csvMs),
                    double(csvBytes) / 1e3 / double(plainMs));
        QFile::remove(QStringLiteral("/tmp/skelvane_bench_plain.bin"));
        QFile::remove(csvPath);

        // "By lines": a report of n hits takes the same n lines again, each copy going behind its equal.
        ReportCommand byLines;
        byLines.name = QStringLiteral("bench");
        // Sizes ascend, so the first one beyond the hits ends the loop: 600000 hits run 250000 and
        // 500000 only. With linear growth the time doubles at each step and the ns a line stay
        // about level.
        for (qsizetype n : {qsizetype(250000), qsizetype(500000), qsizetype(1000000)}) {
            if (n > hits.size())
                break;
            // Both are made anew for each size and filled before the timer restarts, so only the
            // merge is timed.
            SearchResults report, given;
            for (qsizetype i = 0; i < n; ++i) {
                report.append(hits.at(i));
                given.append(hits.at(i));
            }
            timer.restart();
            ReportGeneration::fillReport(report, byLines, given);
            std::printf("byLines: %lld lines into a report of %lld in %lld ms (%.0f ns a line)\n",
                        (long long)n, (long long)n, (long long)timer.elapsed(),
                        double(timer.nsecsElapsed()) / double(n));
        }
    } catch (const RuntimeException& e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
