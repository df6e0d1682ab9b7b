// Times the results viewer on millions of result lines, each coloured in two spans, as a run
// leaves them: the hand-over, repaints, jumps and the find bar's search (ripgrep's count over a
// file of the same lines as the reference), and the memory the viewer adds per result line.
// Usage: bench_results [FILE] [LINES]   (the file is made with skelvane_loggen when missing)
#include "BenchSupport.h"
#include "logfile/SearchDescriptor.h"
#include "model/ColorizeActionTreeNode.h"
#include "platform/widgets/TestModalService.h"
#include "results/ResultsSearch.h"
#include "results/ResultsSearchIndex.h"
#include "results/widgets/ResultsSummarySearchContainer.h"
#include "results/widgets/ResultsView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// One frame as the screen gets it: the layout, then the paint into an image.
double frameMs(DynamicResultsViewer* viewer, const std::function<void()>& before = {})
{
    return frameMs(static_cast<QWidget*>(viewer), [&] {
        if (before)
            before();
        viewer->relayout();
    });
}

struct Figures
{
    double worst = 0;
    double median = 0;
};

Figures measure(int rounds, const std::function<double(int)>& one)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(one(i));
    std::sort(times.begin(), times.end());
    return {times.back(), times[times.size() / 2]};
}

void report(const char* what, const Figures& figures, const char* target)
{
    std::printf("%-22s worst %8.2f ms, median %8.2f ms   (target %s)\n", what, figures.worst, figures.median,
                target);
}

double rgCountMs(const QString& pattern, const QString& path, QByteArray& count)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        QProcess rg;
        QElapsedTimer timer;
        timer.start();
        rg.start(QStringLiteral("rg"), {QStringLiteral("-c"), pattern, path});
        if (!rg.waitForFinished(600000))
            return -1;
        times.push_back(msSince(timer));
        count = rg.readAllStandardOutput().trimmed();
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/results-4m.log");
    const qint64 wanted = argc > 2 ? QByteArray(argv[2]).toLongLong() : 4'000'000;
    if (!QFileInfo::exists(path)) {
        const QString loggen = QCoreApplication::applicationDirPath() + QStringLiteral("/skelvane_loggen");
        if (QProcess::execute(loggen, {path, QStringLiteral("--lines=%1").arg(wanted)}) != 0) {
            std::fprintf(stderr, "could not make %s with %s\n", qPrintable(path), qPrintable(loggen));
            return 1;
        }
    }
    ScopedModalService modal;

    // The result lines as a run leaves them: one hit per line, the time stamp in a text colour and
    // the level in a background.
    const qint64 rssStart = residentKiB();
    QElapsedTimer timer;
    timer.start();
    SearchResults hits;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        hits.reserve(wanted);
        const QVariant fore = QVariant::fromValue(Color(0, 0, 200));
        const QVariant back = QVariant::fromValue(Color(255, 255, 0));
        qint64 number = 0;
        qint64 position = 0;
        while (!file.atEnd() && number < wanted) {
            QByteArray bytes = file.readLine();
            const qint64 length = bytes.size();
            if (bytes.endsWith('\n'))
                bytes.chop(1);
            auto hit = SearchDescriptor::makeHit(number, position, QString::fromUtf8(bytes));
            hit->lineDesc->metaData.reserve(2);
            hit->lineDesc->metaData.emplaceBack(0, 22, ColorizeActionTreeNode::kForegroundText, fore);
            hit->lineDesc->metaData.emplaceBack(24, 28, ColorizeActionTreeNode::kBackgroundText, back);
            hits.append(std::move(hit));
            ++number;
            position += length;
        }
    }
    const qint64 count = hits.size();
    const qint64 rssLines = residentKiB();
    std::printf(
        "result lines           %lld from %s (%.1f MiB), made in %.0f ms; %.0f bytes per line record\n",
        static_cast<long long>(count), qPrintable(path), double(QFileInfo(path).size()) / 1048576.0,
        msSince(timer), double(rssLines - rssStart) * 1024.0 / double(std::max<qint64>(1, count)));
    if (count == 0)
        return 1;
    QProcess wc;
    timer.restart();
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    wc.waitForFinished(600000);
    std::printf("wc -l reference        %.1f ms (%s)\n", msSince(timer),
                wc.readAllStandardOutput().trimmed().constData());

    ResultsView view;
    // Narrow enough that the generated lines wrap into two rows each with wrap on.
    view.resize(760, 800);
    view.show();
    QApplication::processEvents();
    DynamicResultsViewer* viewer = view.viewer();
    std::mt19937_64 random(42);

    for (bool wrap : {false, true}) {
        view.clearResultLines();
        view.setWrap(wrap);
        const qint64 rssBefore = residentKiB();
        const Figures handOver = measure(5, [&](int) {
            view.clearResultLines();
            QElapsedTimer t;
            t.start();
            view.setResultLines(hits);
            return msSince(t);
        });
        const qint64 rssAfter = residentKiB();
        std::printf("\n-- wrap %s: %lld rows for %lld lines\n", wrap ? "on" : "off",
                    static_cast<long long>(viewer->lineMngr->getNumVScrollLines()),
                    static_cast<long long>(count));
        report("hand-over", handOver, "<= 200 ms");
        std::printf("%-22s %.2f bytes per line kept by the layout; resident grew %.2f bytes per line\n",
                    "memory", double(viewer->lineMngr->layoutBytes()) / double(count),
                    double(rssAfter - rssBefore) * 1024.0 / double(count));
        // The signatures of the find bar are made in the background after each hand-over; the
        // frames are timed once that work is done, as a user would scroll.
        viewer->waitForSearchIndex();
        QApplication::processEvents();
        QScrollBar* bar = view.vertScrollBar();
        frameMs(viewer);
        report("first frame", measure(1, [&](int) { return frameMs(viewer); }), "<= 16 ms");
        report("repaint",
               measure(200,
                       [&](int i) {
                           if (i % 10 == 0) {
                               bar->setValue(int(random() % quint64(bar->maximum() + 1)));
                               viewer->relayout();
                           }
                           return frameMs(viewer);
                       }),
               "<= 16 ms");
        report(
            "scroll step",
            measure(200, [&](int) { return frameMs(viewer, [&] { viewer->Event_MouseWheel(0, 0, 0, 1); }); }),
            "<= 16 ms");
        report("jump",
               measure(50,
                       [&](int) {
                           return frameMs(
                               viewer, [&] { bar->setValue(int(random() % quint64(bar->maximum() + 1))); });
                       }),
               "<= 50 ms");
        report("jump to the end",
               measure(5, [&](int) { return frameMs(viewer, [&] { bar->setValue(bar->maximum()); }); }),
               "<= 50 ms");
    }

    // The signatures the find bar reads first are made in the background after each hand-over.
    {
        QElapsedTimer t;
        t.start();
        const auto index = ResultsSearchIndex::build(viewer->lineMngr->managedLines);
        std::printf("\nsearch index           %.1f ms to make (in the background after a hand-over), "
                    "%.1f bytes per line\n",
                    msSince(t), double(index->bytes()) / double(count));
    }
    viewer->waitForSearchIndex();
    QApplication::processEvents();
    std::printf("-- find bar over all %lld lines (wrap on, index %s), against rg -c over the file\n",
                static_cast<long long>(count), viewer->hasSearchIndex() ? "ready" : "NOT ready");
    ResultsSummarySearchContainer* findBar = view.findBar();
    const QString patterns[] = {QStringLiteral("checksum mismatch"), QStringLiteral("ERROR"),
                                QStringLiteral("took=4\\d\\dms"), QStringLiteral("0x[0-9a-f]*beef"),
                                QStringLiteral("no such text anywhere")};
    for (const QString& pattern : patterns) {
        qsizetype found = 0;
        findBar->resultsSearchField()->setText(pattern);
        const Figures search = measure(3, [&](int) {
            // A new search each time, as after the text changed: Return searches, then steps.
            findBar->resultsSearchField_TextChanged();
            QElapsedTimer t;
            t.start();
            findBar->resultsSearchField_KeyDown(QStringLiteral("\r"));
            viewer->relayout();
            found = findBar->searchResults.size();
            return msSince(t);
        });
        DynamicResultsViewer::SearchHits direct;
        const Figures scan = measure(3, [&](int) {
            QElapsedTimer t;
            t.start();
            viewer->populateSearchResults(pattern, direct);
            return msSince(t);
        });
        // The same search before the signatures are made (right after a hand-over): every line read.
        const Figures unindexed = measure(3, [&](int) {
            QElapsedTimer t;
            t.start();
            ResultsSearch::find(viewer->lineMngr->managedLines, pattern, nullptr);
            return msSince(t);
        });
        QByteArray rgCount;
        const double rg = rgCountMs(pattern, path, rgCount);
        std::printf("%-24s Return %7.1f ms (scan %6.1f ms, unindexed %6.1f ms), %7lld hits | rg -c %6.1f "
                    "ms, %s hits | ratio %.2f "
                    "(target <= 1)\n",
                    qPrintable(pattern), search.median, scan.median, unindexed.median,
                    static_cast<long long>(found), rg, rgCount.isEmpty() ? "0" : rgCount.constData(),
                    rg > 0 ? search.median / rg : 0.0);
    }
    findBar->resultsSearchField()->setText(QStringLiteral("ERROR"));
    findBar->resultsSearchField_KeyDown(QStringLiteral("\r"));
    report("search next", measure(50, [&](int) { return frameMs(viewer, [&] { findBar->nextSearch(); }); }),
           "<= 50 ms");
    std::printf("\nresident at the end    %.1f MiB\n", double(residentKiB()) / 1024.0);
    return 0;
}
