// Times the results viewer on millions of result lines, each coloured in two spans: the hand-over,
// repaints, jumps and the find bar's search, right after a hand-over (before the background
// signatures exist) and later (ripgrep's count over the file of the same lines as the reference),
// and the memory the viewer adds per result line. The main figures are for lines as a run leaves
// them: a search of the log whose mapping colours the time stamp's text and the level's background
// on every hit, run through the Run command. The second figures are for the same lines made one
// record and one text each.
// Usage: bench_results [FILE] [LINES] [PATTERN...]   (the file is made with skelvane_loggen when missing;
// patterns given replace the five of the find bar). FIND_RUNS=N takes the find bar's cold, warm and
// alone figures as the median of N searches instead of 5, for a machine whose load swings; ONLY_MAIN=1 stops
// after the main figures; PROFILE_HANDOVER=N only hands the run's lines over N times with wrap on
// and prints the time of one, for a profiler; PROFILE_FIND=N does the same for N searches of the
// first pattern over the lines made one record each; PROFILE_COLD=N times N cold searches of the
// first pattern over the run's lines, each right after a hand-over, and prints their median;
// PROFILE_JUMP=N the same for N jumps to random rows with wrap on.
#include "BenchRunHost.h"
#include "BenchSupport.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/SearchDescriptor.h"
#include "model/ColorizeActionTreeNode.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "model/MyTreeViewNode.h"
#include "model/RegexDescriptor.h"
#include "platform/Disposal.h"
#include "platform/widgets/TestModalService.h"
#include "results/ResultsSearch.h"
#include "results/ResultsSearchIndex.h"
#include "results/widgets/ResultsSummarySearchContainer.h"
#include "results/widgets/ResultsView.h"
#include "run/CommandHandlers.h"
#include "run/RunHost.h"
#include "run/widgets/RunCommand.h"
#include "vars/VariableTable.h"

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
#include <optional>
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

// Takes what a run hands over to its viewer.
class HandOverHost : public BenchRunHost
{
public:
    void populateResultsListBox(const ResultLines& lines) override { handedOver = lines; }

    ResultLines handedOver;
};

const QVariant kFore = QVariant::fromValue(Color(0, 0, 200));
const QVariant kBack = QVariant::fromValue(Color(255, 255, 0));

// "Root File" / a search for the time stamp and the level of every line, its mapping colouring the
// one's text and the other's background.
std::shared_ptr<MyTreeViewNode> colouringSearch(std::shared_ptr<MyTreeViewNode>& root)
{
    auto mapping = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
    auto stamp = std::make_shared<GrpTreeViewNode>(QStringLiteral("$1"));
    auto fore = std::make_shared<ColorizeForegroundActionTreeNode>(ColorizeActionTreeNode::kForegroundText);
    fore->setColor(kFore.value<Color>());
    stamp->addSubNode(fore);
    mapping->addSubNode(stamp);
    auto level = std::make_shared<GrpTreeViewNode>(QStringLiteral("$2"));
    auto back = std::make_shared<ColorizeBackgroundActionTreeNode>(ColorizeActionTreeNode::kBackgroundText);
    back->setColor(kBack.value<Color>());
    level->addSubNode(back);
    mapping->addSubNode(level);
    const QString pattern = QStringLiteral(R"(^(\S+ \S+) (\S+))");
    auto search = std::make_shared<RegexDescriptor>();
    search->setSearchDetails(pattern);
    search->setReplaceDetails(QString());
    search->setSummary(pattern);
    search->setActionDetails(mapping);
    root = std::make_shared<MyTreeViewNode>(QStringLiteral("Root File"));
    auto node = std::make_shared<MyTreeViewNode>(pattern);
    node->searchDescriptor = search;
    node->setParent(root);
    root->appendChild(node);
    return node;
}

// The find bar's patterns, unless others are given on the command line.
const QStringList kPatterns = {QStringLiteral("checksum mismatch"), QStringLiteral("ERROR"),
                               QStringLiteral("took=4\\d\\dms"), QStringLiteral("0x[0-9a-f]*beef"),
                               QStringLiteral("no such text anywhere")};

struct RgFigure
{
    double ms = 0;
    QByteArray count;
};

// Every figure of one set of result lines; setLines hands them over to the view.
void figuresFor(ResultsView& view, const char* label, qint64 count, const std::function<void()>& setLines,
                const QString& path, const QStringList& patterns, std::vector<RgFigure>& rg, bool frames)
{
    DynamicResultsViewer* viewer = view.viewer();
    ResultsSummarySearchContainer* findBar = view.findBar();
    std::mt19937_64 random(42);
    std::printf("\n==== %s\n", label);
    for (bool wrap : {false, true}) {
        view.clearResultLines();
        view.setWrap(wrap);
        const qint64 rssBefore = residentKiB();
        const Figures handOver = measure(5, [&](int) {
            view.clearResultLines();
            QElapsedTimer t;
            t.start();
            setLines();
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
        if (!frames)
            continue;
        // The signatures of the find bar are made in the background after each hand-over; the
        // frames are timed once that work is done, as a user would scroll.
        viewer->waitForSearchIndex();
        QApplication::processEvents();
        QScrollBar* bar = view.vertScrollBar();
        // The first frame after each of as many hand-overs again, each once the index is made.
        report("first frame",
               measure(5,
                       [&](int) {
                           view.clearResultLines();
                           setLines();
                           viewer->waitForSearchIndex();
                           QApplication::processEvents();
                           return frameMs(viewer);
                       }),
               "<= 16 ms");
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

    {
        // The viewer's own index is made first, so that the one timed here has the processors alone.
        viewer->waitForSearchIndex();
        double bytesPerLine = 0;
        const Figures made = measure(5, [&](int) {
            QElapsedTimer t;
            t.start();
            const auto index = ResultsSearchIndex::build(viewer->lineMngr->managedLines);
            bytesPerLine = double(index->bytes()) / double(count);
            return msSince(t);
        });
        std::printf(
            "\nsearch index           worst %.1f ms, median %.1f ms to make (in the background after a "
            "hand-over), %.1f bytes per line\n",
            made.worst, made.median, bytesPerLine);
    }
    std::printf("-- find bar over all %lld lines (wrap on) against rg -c over the file: cold = Return right "
                "after a hand-over, while the signatures are made; warm = once they are made\n",
                static_cast<long long>(count));
    for (size_t p = 0; p < size_t(patterns.size()); ++p) {
        const QString& pattern = patterns[qsizetype(p)];
        findBar->resultsSearchField()->setText(pattern);
        qsizetype coldFound = 0;
        bool coldHadIndex = false;
        const int findRuns = std::max(
            1, qEnvironmentVariableIsSet("FIND_RUNS") ? qEnvironmentVariableIntValue("FIND_RUNS") : 5);
        const Figures cold = measure(findRuns, [&](int) {
            view.clearResultLines();
            setLines();
            findBar->resultsSearchField_TextChanged();
            coldHadIndex = coldHadIndex || viewer->hasSearchIndex();
            QElapsedTimer t;
            t.start();
            findBar->resultsSearchField_KeyDown(QStringLiteral("\r"));
            viewer->relayout();
            coldFound = findBar->searchResults.size();
            return msSince(t);
        });
        viewer->waitForSearchIndex();
        QApplication::processEvents();
        const bool warmHasIndex = viewer->hasSearchIndex();
        qsizetype found = 0;
        const Figures warm = measure(findRuns, [&](int) {
            // A new search each time, as after the text changed: Return searches, then steps.
            findBar->resultsSearchField_TextChanged();
            QElapsedTimer t;
            t.start();
            findBar->resultsSearchField_KeyDown(QStringLiteral("\r"));
            viewer->relayout();
            found = findBar->searchResults.size();
            return msSince(t);
        });
        // The scan alone, with nothing else running: every line read.
        const Figures alone = measure(findRuns, [&](int) {
            QElapsedTimer t;
            t.start();
            ResultsSearch::find(viewer->lineMngr->managedLines, pattern, nullptr);
            return msSince(t);
        });
        if (rg[p].ms <= 0)
            rg[p].ms = rgCountMs(pattern, path, rg[p].count);
        const double rgMs = rg[p].ms;
        std::printf(
            "%-22s cold %6.1f ms (ratio %.2f)%s | warm %6.1f ms (ratio %.2f)%s | unindexed alone %6.1f ms "
            "| %7lld hits (cold %lld) | rg -c %6.1f ms, %s hits\n",
            qPrintable(pattern), cold.median, rgMs > 0 ? cold.median / rgMs : 0.0,
            coldHadIndex ? " INDEXED" : "", warm.median, rgMs > 0 ? warm.median / rgMs : 0.0,
            warmHasIndex ? "" : " NO INDEX", alone.median, static_cast<long long>(found),
            static_cast<long long>(coldFound), rgMs, rg[p].count.isEmpty() ? "0" : rg[p].count.constData());
    }
    if (frames) {
        findBar->resultsSearchField()->setText(QStringLiteral("ERROR"));
        findBar->resultsSearchField_KeyDown(QStringLiteral("\r"));
        report("search next",
               measure(50, [&](int) { return frameMs(viewer, [&] { findBar->nextSearch(); }); }), "<= 50 ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the app sets it.
    Disposal::returnFreedMemoryPromptly();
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
    {
        QProcess load;
        load.start(QStringLiteral("uptime"), {});
        load.waitForFinished(10000);
        std::printf("uptime                 %s\n", load.readAllStandardOutput().trimmed().constData());
    }
    QProcess wc;
    QElapsedTimer timer;
    timer.start();
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    wc.waitForFinished(600000);
    std::printf("wc -l reference        %.1f ms (%s)\n", msSince(timer),
                wc.readAllStandardOutput().trimmed().constData());

    ResultsView view;
    // Narrow enough that the generated lines wrap into two rows each with wrap on.
    view.resize(760, 800);
    view.show();
    QApplication::processEvents();
    QStringList patterns;
    for (int i = 3; i < argc; ++i)
        patterns.append(QString::fromLocal8Bit(argv[i]));
    if (patterns.isEmpty())
        patterns = kPatterns;
    std::vector<RgFigure> rg(size_t(patterns.size()));
    std::optional<ScopedModalService> modal;

    // The lines as a run leaves them, through the Run command of an analysis window.
    {
        HandOverHost host;
        host.handlers = CommandHandlers::standard().commandHandlers();
        try {
            host.buffer = std::make_shared<DynamicBuffer>(QFileInfo(path));
        } catch (const RuntimeException& e) {
            std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(e.message()));
            return 1;
        }
        std::shared_ptr<MyTreeViewNode> root;
        auto search = colouringSearch(root);
        host.selected = search;
        const qint64 rssStart = residentKiB();
        // The real modal loop of the progress window: the test double would close it at once.
        host.runTimed();
        const qint64 count = std::min<qint64>(wanted, host.handedOver.count());
        const ResultLines handOver = [&] {
            if (count == host.handedOver.count())
                return host.handedOver;
            SearchResults hits;
            for (qsizetype i = 0; i < count; ++i)
                hits.append(host.handedOver.hits().look(i));
            return ResultLines::fromHits(hits);
        }();
        host.handedOver = ResultLines::none();
        modal.emplace();
        const qint64 rssLines = residentKiB();
        if (count == 0) {
            std::fprintf(stderr, "the run found no lines\n");
            return 1;
        }
        const std::shared_ptr<SearchDescriptor> firstHit = handOver.hits().look(0);
        const LineDescriptor& first = *firstHit->lineDesc;
        std::printf(
            "run result lines       %lld from %s (%.1f MiB) through the Run command, its work to \"Done\" in "
            "%lld ms (the progress window closed at %lld ms); %.0f bytes per line (hit records, lines, "
            "texts, spans); the first has %lld spans: %s\n",
            static_cast<long long>(count), qPrintable(path), double(QFileInfo(path).size()) / 1048576.0,
            static_cast<long long>(host.lastRun.doneMs), static_cast<long long>(host.lastRun.closedMs),
            double(rssLines - rssStart) * 1024.0 / double(count),
            static_cast<long long>(first.metaData.size()), qPrintable(first.lineText.left(40)));
        if (const int n = qEnvironmentVariableIntValue("PROFILE_COLD"); n > 0) {
            // The find bar's cold search, as the figures time it, n times; the median of them.
            view.setWrap(true);
            ResultsSummarySearchContainer* findBar = view.findBar();
            findBar->resultsSearchField()->setText(patterns.first());
            const Figures cold = measure(n, [&](int) {
                view.clearResultLines();
                view.setResultLines(handOver);
                findBar->resultsSearchField_TextChanged();
                QElapsedTimer c;
                c.start();
                findBar->resultsSearchField_KeyDown(QStringLiteral("\r"));
                view.viewer()->relayout();
                return msSince(c);
            });
            std::printf("PROFILE %.1f ms median cold find\n", cold.median);
            return 0;
        }
        if (const int n = qEnvironmentVariableIntValue("PROFILE_JUMP"); n > 0) {
            // Frames after jumps to random rows with wrap on, as the figures time them; their median.
            view.setWrap(true);
            view.setResultLines(handOver);
            view.viewer()->waitForSearchIndex();
            QApplication::processEvents();
            std::mt19937_64 random(7);
            QScrollBar* bar = view.vertScrollBar();
            const Figures jumps = measure(n, [&](int) {
                return frameMs(view.viewer(),
                               [&] { bar->setValue(int(random() % quint64(bar->maximum() + 1))); });
            });
            std::printf("PROFILE %.2f ms median jump\n", jumps.median);
            return 0;
        }
        if (const int n = qEnvironmentVariableIntValue("PROFILE_HANDOVER"); n > 0) {
            view.setWrap(true);
            QElapsedTimer h;
            h.start();
            for (int i = 0; i < n; ++i) {
                view.clearResultLines();
                view.setResultLines(handOver);
            }
            std::printf("PROFILE %.1f ms per hand-over\n", msSince(h) / n);
            return 0;
        }
        figuresFor(
            view, "lines as a run leaves them (the main figures)", count,
            [&] { view.setResultLines(handOver); }, path, patterns, rg, true);
        view.clearResultLines();
    }
    if (qEnvironmentVariableIsSet("ONLY_MAIN"))
        return 0;

    // The same lines, one record and one text each.
    {
        const qint64 rssStart = residentKiB();
        timer.restart();
        SearchResults hits;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        hits.reserve(wanted);
        qint64 number = 0;
        qint64 position = 0;
        while (!file.atEnd() && number < wanted) {
            QByteArray bytes = file.readLine();
            const qint64 length = bytes.size();
            if (bytes.endsWith('\n'))
                bytes.chop(1);
            auto hit = SearchDescriptor::makeHit(number, position, QString::fromUtf8(bytes));
            hit->lineDesc->metaData.reserve(2);
            hit->lineDesc->metaData.emplaceBack(0, 22, ColorizeActionTreeNode::kForegroundText, kFore);
            hit->lineDesc->metaData.emplaceBack(24, 28, ColorizeActionTreeNode::kBackgroundText, kBack);
            hits.append(std::move(hit));
            ++number;
            position += length;
        }
        const qint64 count = hits.size();
        std::printf(
            "\nexplicit result lines  %lld, one record and one text each, made in %.0f ms; %.0f bytes per "
            "line record\n",
            static_cast<long long>(count), msSince(timer),
            double(residentKiB() - rssStart) * 1024.0 / double(std::max<qint64>(1, count)));
        if (const int n = qEnvironmentVariableIntValue("PROFILE_FIND"); n > 0) {
            view.setResultLines(hits);
            view.viewer()->waitForSearchIndex();
            view.findBar()->resultsSearchField()->setText(patterns.first());
            QElapsedTimer f;
            f.start();
            for (int i = 0; i < n; ++i) {
                view.findBar()->resultsSearchField_TextChanged();
                view.findBar()->resultsSearchField_KeyDown(QStringLiteral("\r"));
            }
            std::printf("PROFILE %.1f ms per find, %lld found\n", msSince(f) / n,
                        static_cast<long long>(view.findBar()->searchResults.size()));
            return 0;
        }
        figuresFor(
            view, "one record and one text per line (second figures)", count,
            [&] { view.setResultLines(hits); }, path, patterns, rg, false);
        view.clearResultLines();
    }
    std::printf("\nresident at the end    %.1f MiB\n", double(residentKiB()) / 1024.0);
    return 0;
}
