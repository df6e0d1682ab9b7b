// Times a whole analysis run through the Run command on a log, next to rg -c of the same patterns in
// the same run: three top-level searches sharing one file pass (a literal, a regex with two groups, a
// search inside an anchor window), each with a four-action mapping, and a child search over the
// second one's mapped hits. A run's work is timed from the Run command's start to the worker's
// "Done", beside the time until the progress window closed (at the poll tick that finds "Done", up
// to ten seconds later) and until the Run command returned. Also reports peak memory above the
// open file per hit, the longest gap between two paints of the progress window and between two
// turns of the UI thread's event loop, and, for a Cancel in each phase of the run, how long the
// rest of the run took to "Done" and the window to close.
// Usage: bench_run [LOGFILE] [--runs=N] [--stats] [--errors] [--literal=P] [--two-groups=P]
//        [--windowed=P] [--window-start=P] [--window-end=P] [--child=P] [--groups=hex|dec|text]
//        [--child-group=hex|dec|text]
// Without a file, skelvane_loggen writes a 1 GiB one; each pattern defaults to one that suits its
// lines. --groups chooses the mapping of the two groups: hex (the first from hex to decimal in digit
// groups of three, the second shifted and written in hex), dec (the first from decimal to hex
// instead) or text (upper and lower case with affixes, for groups that are no numbers);
// --child-group likewise for the child's group (h2d, d2h or upp). --stats turns the run statistics
// on, --errors adds a search whose pattern does not compile, so the error dialog shows.
#include "BenchMemory.h"
#include "BenchRunHost.h"
#include "actions/ActionTestSupport.h"
#include "actions/ValueActions.h"
#include "app/MainWindowPreferencesState.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "logfile/DynamicBuffer.h"
#include "model/ActionRegistry.h"
#include "model/MappingActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "model/MyTreeViewNode.h"
#include "model/RegexDescriptor.h"
#include "platform/Disposal.h"
#include "platform/widgets/ModalService.h"
#include "run/CommandHandlers.h"
#include "run/ProgressMsgDesc.h"
#include "run/RunHost.h"
#include "run/widgets/ResultsProgress.h"
#include "run/widgets/RunCommand.h"
#include "vars/VariableTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The patterns the bundled generator's application log suits.
struct Patterns
{
    QString literal = QStringLiteral("ERROR");
    QString twoGroups = QStringLiteral(R"(id=0x([0-9a-f]{8}) took=(\d{4})ms)");
    QString windowed = QStringLiteral("retrying after timeout");
    QString windowStart = QStringLiteral("ERROR");
    QString windowEnd = QStringLiteral("queue drained");
    QString child = QStringLiteral(R"(took=0x0000([0-9A-F]{4})ms)");
    QString groups = QStringLiteral("hex");
    QString childGroup = QStringLiteral("hex");
};

std::shared_ptr<ViewNode> groupItem(const QString& name, const QList<std::shared_ptr<ViewNode>>& actions)
{
    auto group = item(name);
    for (const auto& action : actions)
        group->appendChild(action);
    return group;
}

ActionTreeNode::Ptr mappingOf(const QList<std::shared_ptr<ViewNode>>& groups,
                              const ActionTreeNode::List& kinds)
{
    auto root = std::make_shared<ViewNode>("Mappings");
    for (const auto& group : groups)
        root->appendChild(group);
    return MappingTreeConverter::fromView(*root, kinds);
}

std::shared_ptr<MyTreeViewNode> searchItem(const QString& pattern, const ActionTreeNode::Ptr& actions,
                                           const std::shared_ptr<MyTreeViewNode>& parent)
{
    auto search = std::make_shared<RegexDescriptor>();
    search->setSearchDetails(pattern);
    search->setReplaceDetails(QString());
    search->setSummary(pattern);
    search->setActionDetails(actions);
    auto node = std::make_shared<MyTreeViewNode>(pattern);
    node->searchDescriptor = search;
    node->setParent(parent);
    parent->appendChild(node);
    return node;
}

// Real dialogs, but the run's error dialog is answered at once, its summary kept.
class ErrorsAnswered : public QtModalService
{
public:
    void showModal(QWidget* window) override
    {
        auto* dialog = dynamic_cast<ErrorMsgDialog*>(window);
        if (!dialog) {
            QtModalService::showModal(window);
            return;
        }
        ++dialogs;
        last = dialog->errorSummary();
        if (!dialog->details().isEmpty())
            last += QStringLiteral(", the first: ") + dialog->details().first().left(200);
    }

    qint64 dialogs = 0;
    QString last;
};

class BenchHost : public BenchRunHost
{
public:
    void populateResultsListBox(const ResultLines& lines) override { handedOver = lines.count(); }

    qint64 handedOver = 0;
};

// What one run through the Run command showed.
struct RunFigures
{
    // From the Run command's start: the worker's "Done", the progress window's close, the return.
    qint64 workMs = 0;
    qint64 untilClosedMs = 0;
    qint64 wholeMs = 0;
    qint64 longestPaintGapMs = 0;
    qint64 longestLoopGapMs = 0;
    qint64 paints = 0;
    qint64 cancelToDoneMs = -1;
    qint64 cancelToCloseMs = -1;
    // When the progress window closed, and what the UI thread did from then on (the commit, the
    // hand-over and letting go of what the run replaced) until the Run command returned.
    qint64 closedAtMs = -1;
    qint64 afterCloseMs = -1;
    ProgressMsgDesc::Phase cancelledIn = ProgressMsgDesc::Phase::Waiting;
    // Milliseconds seen in each phase, sampled by the UI thread.
    qint64 phaseMs[7] = {};
};

const char* phaseName(ProgressMsgDesc::Phase phase)
{
    switch (phase) {
    case ProgressMsgDesc::Phase::Waiting:
        return "starting";
    case ProgressMsgDesc::Phase::FileSearch:
        return "file search";
    case ProgressMsgDesc::Phase::Recording:
        return "recording";
    case ProgressMsgDesc::Phase::Mapping:
        return "mapping";
    case ProgressMsgDesc::Phase::NodeSearch:
        return "child search";
    case ProgressMsgDesc::Phase::HandOver:
        return "hand-over";
    case ProgressMsgDesc::Phase::Finished:
        return "finished";
    }
    return "?";
}

// Watches the progress window from the UI thread: its paints, the event loop's turns, and, when
// asked, presses Cancel some time into a phase.
class Watcher : public QObject
{
public:
    Watcher(std::optional<ProgressMsgDesc::Phase> cancelIn, qint64 cancelAfterMs)
        : mCancelIn(cancelIn), mCancelAfterMs(cancelAfterMs)
    {
        qApp->installEventFilter(this);
        mTicks.setInterval(1);
        connect(&mTicks, &QTimer::timeout, this, [this] { tick(); });
        mTicks.start();
        mClock.start();
    }
    ~Watcher() override { qApp->removeEventFilter(this); }

    RunFigures figures;
    // When Cancel was pressed, on the clock that starts with the watcher (and the run).
    qint64 cancelledAtMs() const { return mCancelledAt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !dynamic_cast<ResultsProgress*>(widget->window()))
            return false;
        if (event->type() == QEvent::Paint) {
            const qint64 now = mClock.elapsed();
            if (mLastPaint >= 0 && !mClosed)
                figures.longestPaintGapMs = std::max(figures.longestPaintGapMs, now - mLastPaint);
            mLastPaint = now;
            ++figures.paints;
        } else if (event->type() == QEvent::Hide && widget == widget->window() && !mClosed) {
            mClosed = true;
            figures.closedAtMs = mClock.elapsed();
            if (mCancelledAt >= 0)
                figures.cancelToCloseMs = mClock.elapsed() - mCancelledAt;
        }
        return false;
    }

private:
    void tick()
    {
        const qint64 now = mClock.elapsed();
        if (mLastTick >= 0 && mProgress && !mClosed)
            figures.longestLoopGapMs = std::max(figures.longestLoopGapMs, now - mLastTick);
        mLastTick = now;
        if (!mProgress)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* progress = dynamic_cast<ResultsProgress*>(top); progress && progress->isVisible())
                    mProgress = progress;
        if (!mProgress || mClosed)
            return;
        const ProgressMsgDesc::Phase phase = mProgress->msgDesc->phase();
        if (mLastSample >= 0)
            figures.phaseMs[int(phase)] += now - mLastSample;
        mLastSample = now;
        if (!mCancelIn || mCancelledAt >= 0)
            return;
        if (phase != *mCancelIn) {
            mPhaseSince = -1;
            return;
        }
        if (mPhaseSince < 0)
            mPhaseSince = now;
        if (now - mPhaseSince < mCancelAfterMs)
            return;
        figures.cancelledIn = phase;
        mCancelledAt = now;
        mProgress->cancelButton()->click();
    }

    std::optional<ProgressMsgDesc::Phase> mCancelIn;
    qint64 mCancelAfterMs;
    QTimer mTicks;
    QElapsedTimer mClock;
    ResultsProgress* mProgress = nullptr;
    qint64 mLastPaint = -1;
    qint64 mLastTick = -1;
    qint64 mLastSample = -1;
    qint64 mPhaseSince = -1;
    qint64 mCancelledAt = -1;
    bool mClosed = false;
};

RunFigures runOnce(BenchHost& host, std::optional<ProgressMsgDesc::Phase> cancelIn = {},
                   qint64 cancelAfterMs = 0)
{
    Watcher watcher(cancelIn, cancelAfterMs);
    host.runTimed();
    RunFigures& figures = watcher.figures;
    figures.workMs = host.lastRun.doneMs;
    figures.untilClosedMs = host.lastRun.closedMs;
    figures.wholeMs = host.lastRun.returnedMs;
    if (figures.closedAtMs >= 0)
        figures.afterCloseMs = figures.wholeMs - figures.closedAtMs;
    if (watcher.cancelledAtMs() >= 0 && figures.workMs >= 0)
        figures.cancelToDoneMs = figures.workMs - watcher.cancelledAtMs();
    return figures;
}

qint64 hitsOf(const std::shared_ptr<MyTreeViewNode>& node)
{
    return node->getSearchDescriptor()->getResults().size();
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the app sets it.
    Disposal::returnFreedMemoryPromptly();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString path = QStringLiteral("/tmp/skelvane_bench_1g.log");
    int runs = 3;
    bool withErrors = false;
    Patterns p;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        QString value;
        if (arg == "--stats")
            MainWindowPreferencesState::getInstance()->setRegexStatsEnabled(true);
        else if (arg == "--errors")
            withErrors = true;
        else if (option(arg, "runs", value))
            runs = std::max(1, value.toInt());
        else if (option(arg, "literal", p.literal) || option(arg, "two-groups", p.twoGroups) ||
                 option(arg, "windowed", p.windowed) || option(arg, "window-start", p.windowStart) ||
                 option(arg, "window-end", p.windowEnd) || option(arg, "child", p.child) ||
                 option(arg, "groups", p.groups) || option(arg, "child-group", p.childGroup))
            continue;
        else if (arg.startsWith("--")) {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(arg));
            return 1;
        } else
            path = arg;
    }
    const QStringList kinds3 = {QStringLiteral("hex"), QStringLiteral("dec"), QStringLiteral("text")};
    if (!kinds3.contains(p.groups) || !kinds3.contains(p.childGroup)) {
        std::fprintf(stderr, "--groups and --child-group take hex, dec or text\n");
        return 1;
    }
    if (!QFileInfo::exists(path)) {
        const QString loggen = QCoreApplication::applicationDirPath() + "/skelvane_loggen";
        if (QProcess::execute(loggen, {path, QStringLiteral("--bytes=1073741824")}) != 0) {
            std::fprintf(stderr, "could not run %s\n", qPrintable(loggen));
            return 1;
        }
    }

    // The run's error dialog is answered at once and what it said is reported; the progress window
    // runs its real modal loop.
    auto modal = std::make_shared<ErrorsAnswered>();
    const std::shared_ptr<ModalService> previousModal = ModalService::install(modal);

    BenchHost host;
    host.handlers = CommandHandlers::standard().commandHandlers();
    const auto& kinds = host.handlers;
    QElapsedTimer openTimer;
    openTimer.start();
    try {
        host.buffer = std::make_shared<DynamicBuffer>(QFileInfo(path));
    } catch (const RuntimeException& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(e.message()));
        return 1;
    }
    const qint64 openMs = openTimer.elapsed();

    auto root = std::make_shared<MyTreeViewNode>("Root File");
    auto literal =
        searchItem(p.literal,
                   mappingOf({groupItem("$0", {item("upp"), item("prfx(,>> ,,-1)", args("", ">> ", "")),
                                               item("pofx(, <<,,-1)", args("", " <<", "")), item("low")})},
                             kinds),
                   root);
    // The two groups' mapping, by the kind of text they hold.
    QList<std::shared_ptr<ViewNode>> groupMapping;
    if (p.groups == "text")
        groupMapping = {groupItem("$1", {item("upp"), item("prfx(,<,,-1)", args("", "<", ""))}),
                        groupItem("$2", {item("low"), item("pofx(,>,,-1)", args("", ">", ""))})};
    else
        groupMapping = {groupItem("$1", {item(p.groups == "dec" ? "d2h" : "h2d"),
                                         item("ins(3,\\,,Right,-1)", args("3", ",", "Right"))}),
                        groupItem("$2", {item("lsft(2,d,h,8)", args("2", "d", "h", 8)),
                                         item("prfx(,0x,,-1)", args("", "0x", ""))})};
    auto groups = searchItem(p.twoGroups, mappingOf(groupMapping, kinds), root);
    auto windowedMapping = mappingOf(
        {item("anchw(" + p.windowStart + "," + p.windowEnd + ",,-1)", args(p.windowStart, p.windowEnd, "")),
         groupItem("$0", {item("low"), item("prfx(,R: ,,-1)", args("", "R: ", "")),
                          item("pofx(, [w],,-1)", args("", " [w]", "")), item("upp")})},
        kinds);
    auto windowed = searchItem(p.windowed, windowedMapping, root);
    const char* childAction = p.childGroup == "text" ? "upp" : p.childGroup == "dec" ? "d2h" : "h2d";
    auto child = searchItem(p.child, mappingOf({groupItem("$1", {item(childAction)})}, kinds), groups);
    if (withErrors)
        searchItem(QStringLiteral("took=(\\d+"), std::make_shared<MappingActionTreeNode>("Mappings"), root);
    host.selected = root;

    // The file from the page cache for every figure.
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 24).isEmpty()) {
            }
    }

    std::vector<qint64> rgSums;
    std::vector<RunFigures> figures;
    qint64 rgCounts[3] = {};
    qint64 rgMs[3] = {};
    std::vector<qint64> peaksKb;
    // What the results hold once the run is over: their blocks and what their settled runs keep.
    qint64 heldBytes = 0;
    qint64 totalHits = 0;
    std::vector<qint64> letGoMs;
    // What the process held at each run's start above the first one's, before the bench gave freed
    // memory back: what the app's let-go of the last run's hits left in it.
    std::vector<qint64> leftKb;
    const qint64 startKb = residentKiB();
    for (int run = 0; run < runs; ++run) {
        rgMs[0] = rgCountMs(p.literal, path, &rgCounts[0]);
        rgMs[1] = rgCountMs(p.twoGroups, path, &rgCounts[1]);
        rgMs[2] = rgCountMs(p.windowed, path, &rgCounts[2]);
        rgSums.push_back(rgMs[0] + rgMs[1] + rgMs[2]);
        // As a new run's commit does on the UI thread: the hits of the last run are let go.
        QElapsedTimer letGo;
        letGo.start();
        for (const auto& node : {literal, groups, windowed, child})
            node->getSearchDescriptor()->setResults({});
        if (run > 0)
            letGoMs.push_back(letGo.elapsed());
        // Their memory is given back before the next run is measured.
        Disposal::waitUntilDone();
        leftKb.push_back(residentKiB() - startKb);
        // The peak from the memory the open file holds now, the window's own state included.
        resetPeakResident();
        const qint64 before = peakResidentKiB();
        figures.push_back(runOnce(host));
        peaksKb.push_back(peakResidentKiB() - before);
        heldBytes = 0;
        for (const auto& node : {literal, groups, windowed, child})
            heldBytes += node->getSearchDescriptor()->getResults().bytes();
        totalHits = hitsOf(literal) + hitsOf(groups) + hitsOf(windowed) + hitsOf(child);
        const RunFigures& last = figures.back();
        std::printf("run %d: the run's work to \"Done\" %lld ms (window closed at %lld ms, Run command "
                    "returned at %lld ms), rg -c sum %lld ms (%lld + %lld + %lld), ratio of the work %.2f; "
                    "peak memory above the open file %.1f MB, %.0f bytes per hit\n",
                    run + 1, static_cast<long long>(last.workMs), static_cast<long long>(last.untilClosedMs),
                    static_cast<long long>(last.wholeMs), static_cast<long long>(rgSums.back()),
                    static_cast<long long>(rgMs[0]), static_cast<long long>(rgMs[1]),
                    static_cast<long long>(rgMs[2]),
                    double(last.workMs) / double(std::max<qint64>(1, rgSums.back())), peaksKb.back() / 1024.0,
                    totalHits ? peaksKb.back() * 1024.0 / double(totalHits) : 0.0);
    }
    std::vector<qint64> sortedPeaks = peaksKb;
    std::sort(sortedPeaks.begin(), sortedPeaks.end());
    const qint64 peakKb = sortedPeaks[sortedPeaks.size() / 2];
    std::vector<size_t> order(figures.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return figures[a].workMs < figures[b].workMs; });
    const RunFigures& median = figures[order[order.size() / 2]];
    std::vector<qint64> sortedRg = rgSums;
    std::sort(sortedRg.begin(), sortedRg.end());

    std::printf("file: %s (%lld lines, %.1f MB, opened in %lld ms)\n", qPrintable(QFileInfo(path).fileName()),
                static_cast<long long>(host.buffer->getMaxFileLine()), QFileInfo(path).size() / 1e6,
                static_cast<long long>(openMs));
    std::printf(
        "hits: literal %lld (rg %lld), two groups %lld (rg %lld), windowed %lld (rg, no window: %lld), "
        "child %lld; handed over %lld\n",
        static_cast<long long>(hitsOf(literal)), static_cast<long long>(rgCounts[0]),
        static_cast<long long>(hitsOf(groups)), static_cast<long long>(rgCounts[1]),
        static_cast<long long>(hitsOf(windowed)), static_cast<long long>(rgCounts[2]),
        static_cast<long long>(hitsOf(child)), static_cast<long long>(host.handedOver));
    if (modal->dialogs > 0)
        std::printf("error dialogs: %lld; the last: %s\n", static_cast<long long>(modal->dialogs),
                    qPrintable(modal->last));
    if (hitsOf(groups) > 0)
        std::printf("sample: %s\n",
                    qPrintable(groups->getSearchDescriptor()->getResults().look(0)->lineDesc->lineText));
    std::printf("median of %d runs: the run's work (search, recording, mapping, child search, hand-over) to "
                "\"Done\" %lld ms; the progress window closed at %lld ms, at the poll tick that found "
                "\"Done\"; the Run command returned at %lld ms; median rg -c sum %lld ms; ratio of the work "
                "%.2f\n",
                runs, static_cast<long long>(median.workMs), static_cast<long long>(median.untilClosedMs),
                static_cast<long long>(median.wholeMs), static_cast<long long>(sortedRg[sortedRg.size() / 2]),
                double(median.workMs) / double(std::max<qint64>(1, sortedRg[sortedRg.size() / 2])));
    std::printf("time in each phase (sampled):");
    for (int phase = 1; phase < 6; ++phase)
        std::printf(" %s %lld ms%s", phaseName(ProgressMsgDesc::Phase(phase)),
                    static_cast<long long>(median.phaseMs[phase]), phase < 5 ? "," : "\n");
    {
        QElapsedTimer handOver;
        handOver.start();
        const ResultLines lines = ResultLines::fromHits(groups->getSearchDescriptor()->getResults());
        std::printf("hand-over of the %lld hits of the two-group search on their own: %lld ms\n",
                    static_cast<long long>(lines.count()), static_cast<long long>(handOver.elapsed()));
    }
    if (!letGoMs.empty()) {
        std::sort(letGoMs.begin(), letGoMs.end());
        std::printf(
            "letting go of the last run's %lld hits on the UI thread: median %lld ms, longest %lld ms "
            "(the run's work: %lld ms)\n",
            static_cast<long long>(totalHits), static_cast<long long>(letGoMs[letGoMs.size() / 2]),
            static_cast<long long>(letGoMs.back()), static_cast<long long>(median.workMs));
    }
    std::printf("patterns: literal %s, two groups %s (%s), windowed %s in %s .. %s, child %s (%s)\n",
                qPrintable(p.literal), qPrintable(p.twoGroups), qPrintable(p.groups), qPrintable(p.windowed),
                qPrintable(p.windowStart), qPrintable(p.windowEnd), qPrintable(p.child),
                qPrintable(p.childGroup));
    std::printf("held by the results after the run (blocks and kept lines, records not counted): %.1f MB = "
                "%.0f bytes per hit\n",
                heldBytes / 1048576.0, totalHits ? double(heldBytes) / double(totalHits) : 0.0);
    std::printf("peak memory above the open file, median of %d runs: %.1f MB for %lld hits = %.0f bytes per "
                "hit (largest %.1f MB)\n",
                runs, peakKb / 1024.0, static_cast<long long>(totalHits),
                totalHits ? peakKb * 1024.0 / double(totalHits) : 0.0, sortedPeaks.back() / 1024.0);
    std::printf("left in the process at each run's start, before the bench gave it back:");
    for (const qint64 left : leftKb)
        std::printf(" %.1f", left / 1024.0);
    std::printf(" MB\n");
    std::printf(
        "progress window: %lld paints, longest gap between paints %lld ms, longest UI loop gap %lld ms\n",
        static_cast<long long>(median.paints), static_cast<long long>(median.longestPaintGapMs),
        static_cast<long long>(median.longestLoopGapMs));

    {
        // A run over the hits of the last one, as a window that keeps them runs again.
        const RunFigures again = runOnce(host);
        std::printf(
            "a run over the last run's hits: the UI thread's part after the progress window closed "
            "(commit, hand-over, letting go of the replaced hits) %lld ms of the whole run's %lld ms\n",
            static_cast<long long>(again.afterCloseMs), static_cast<long long>(again.wholeMs));
        Disposal::waitUntilDone();
    }

    for (const ProgressMsgDesc::Phase phase :
         {ProgressMsgDesc::Phase::FileSearch, ProgressMsgDesc::Phase::Recording,
          ProgressMsgDesc::Phase::Mapping, ProgressMsgDesc::Phase::NodeSearch}) {
        for (const auto& node : {literal, groups, windowed, child})
            node->getSearchDescriptor()->setResults({});
        Disposal::waitUntilDone();
        const qint64 into = phase == ProgressMsgDesc::Phase::FileSearch ? 100 : 5;
        const RunFigures cancelled = runOnce(host, phase, into);
        // A search mapped in one walk with its recording is in the mapping phase only as that walk ends.
        if (cancelled.cancelledIn == ProgressMsgDesc::Phase::Waiting)
            std::printf(
                "Cancel during %-12s: no Cancel, the run was never %lld ms in it (\"Done\" after %lld "
                "ms)\n",
                phaseName(phase), static_cast<long long>(into), static_cast<long long>(cancelled.workMs));
        else
            // Cancel stops the step running; the rest of the run goes on to "Done".
            std::printf("Cancel during %-12s: \"Done\" %lld ms after Cancel, the window closed %lld ms after "
                        "it (the run's work %lld ms, window closed at %lld ms)\n",
                        phaseName(cancelled.cancelledIn), static_cast<long long>(cancelled.cancelToDoneMs),
                        static_cast<long long>(cancelled.cancelToCloseMs),
                        static_cast<long long>(cancelled.workMs),
                        static_cast<long long>(cancelled.untilClosedMs));
    }
    ModalService::install(previousModal);
    return 0;
}
