// Times two mappings over the hits of the analysis run's file search, each next to that search:
// five value actions, and a conditional, a variable assignment and a macro of three value actions.
// The mapping is the run's own step after the search: the recording and the executing of the
// commands, in one walk over the hits when both may go on several threads (the walk then runs on
// the recording's threads, the search's worker count). The search is the one the run makes for a
// search that a mapping follows: it makes the hits' records while each chunk of the file is at hand.
// Each pass also gives its peak memory above the open file per hit, and rg -c of the pattern timed
// just before it as the reference.
// Usage: bench_actions [LOGFILE] [--pattern=P, two groups] [--groups=hex|dec|text]
//        [--lines=N] [--threads=N for the mapping] [--runs=N passes]
//        [--case=value|control] [--records-on-scan: the search makes the hits' records while it has
//        their chunk, as the run once did; without it the mapping makes them as it reaches them]
//        [--batch=N lines searched and mapped at a time; without it the whole file at once, as a run
//        does] [--warm-allocator: freed memory stays in the process for the next pass]
//        [--split: also the recording alone, the mapping alone after it, and one hit's line mapped
//        again and again on one thread, to tell the mapping's own work from memory and threads]
//        (without a file, skelvane_loggen writes one; without a case, both run; the pattern defaults
//        to one of the generated application log; --groups chooses the value mapping of its groups:
//        hex (the first from hex to decimal, the second shifted and written in hex), dec (the first
//        from decimal to hex instead) or text (case and affixes, for groups that are no numbers))
#include "BenchMemory.h"
#include "actions/ActionTestSupport.h"
#include "actions/ControlActions.h"
#include "actions/MacroActionTreeNode.h"
#include "actions/ValueActions.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/SearchDescriptor.h"
#include "logfile/searchStats.h"
#include "model/ActionRegistry.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"
#include "platform/Disposal.h"
#include "platform/ParallelFor.h"
#include "run/MappingPass.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Processor time of all threads and minor page faults so far, to tell allocation and first-touch
// costs from waiting on a loaded machine.
struct Usage
{
    qint64 cpuNs = 0;
    qint64 faults = 0;

    static Usage now()
    {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        const auto ns = [](const timeval& t) {
            return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000;
        };
        return {ns(r.ru_utime) + ns(r.ru_stime), qint64(r.ru_minflt)};
    }
    Usage operator-(const Usage& other) const { return {cpuNs - other.cpuNs, faults - other.faults}; }
    Usage& operator+=(const Usage& other)
    {
        cpuNs += other.cpuNs;
        faults += other.faults;
        return *this;
    }
};

// $1 (the id in hex): h2d (d2h for decimal groups), then digit groups of three; $2 (the time): shift
// left, written in hex, with a prefix; $0: upper case. For groups that are no numbers: $1 upper
// case with a prefix, $2 lower case with a postfix.
std::shared_ptr<ViewNode> mappingView(const QString& groups)
{
    auto root = std::make_shared<ViewNode>("Mappings");
    auto id = item("$1 - id");
    auto took = item("$2 - took");
    if (groups == QLatin1String("text")) {
        id->appendChild(item("upp"));
        id->appendChild(item("prfx(,<,,-1)", args("", "<", "")));
        took->appendChild(item("low"));
        took->appendChild(item("pofx(,>,,-1)", args("", ">", "")));
    } else {
        id->appendChild(item(groups == QLatin1String("dec") ? "d2h" : "h2d"));
        id->appendChild(item("ins(3,\\,,Right,-1)", args("3", ",", "Right")));
        took->appendChild(item("lsft(2,d,h,8)", args("2", "d", "h", 8)));
        took->appendChild(item("prfx(,0x,,-1)", args("", "0x", "")));
    }
    auto whole = item("$0 - line");
    whole->appendChild(item("upp"));
    root->appendChild(id);
    root->appendChild(took);
    root->appendChild(whole);
    return root;
}

// $1 (the id): a conditional on its first digit gating a variable assignment; $2 (the time): the
// macro "took" of three value actions (shift left written in hex, a prefix and a postfix).
std::shared_ptr<ViewNode> controlView()
{
    auto root = std::make_shared<ViewNode>("Mappings");
    auto id = item("$1 - id");
    auto gate = item("if(^[0-7],,,-1)", args("^[0-7]", "", ""));
    gate->appendChild(item("var(,$lastId,,-1)", args("", "$lastId", "")));
    id->appendChild(gate);
    auto took = item("$2 - took");
    took->appendChild(item("macro(took,,,-1)", args("took", "", "")));
    root->appendChild(id);
    root->appendChild(took);
    return root;
}

std::shared_ptr<ViewNode> tookMacroView()
{
    auto root = std::make_shared<ViewNode>("Mappings");
    root->appendChild(item("lsft(2,d,h,8)", args("2", "d", "h", 8)));
    root->appendChild(item("prfx(,0x,,-1)", args("", "0x", "")));
    root->appendChild(item("pofx(,ms,,-1)", args("", "ms", "")));
    return root;
}

struct BenchCase
{
    const char* name;
    std::shared_ptr<ViewNode> view;
    const char* actions;  // what the recording phase does per hit
    const char* commands; // what the executing phase does per hit
};

} // namespace

int main(int argc, char** argv)
{
    // The file buffer reads its page size from the preferences, which need a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString path;
    qint64 lines = 1000000;
    int threads = 0;
    int runs = 5;
    QString only;
    bool recordsOnScan = false;
    qint64 sliceLines = 0;
    bool warmAllocator = false;
    bool split = false;
    QString pattern = QStringLiteral(R"(id=0x([0-9a-f]+) took=(\d+)ms)");
    QString groups = QStringLiteral("hex");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (option(arg, "pattern", pattern) || option(arg, "groups", groups))
            continue;
        if (arg.startsWith("--lines="))
            lines = arg.mid(8).toLongLong();
        else if (arg.startsWith("--threads="))
            threads = arg.mid(10).toInt();
        else if (arg.startsWith("--runs="))
            runs = std::max(1, arg.mid(7).toInt());
        else if (arg.startsWith("--batch="))
            sliceLines = std::max<qint64>(0, arg.mid(8).toLongLong());
        else if (arg == QLatin1String("--warm-allocator"))
            warmAllocator = true;
        else if (arg == QLatin1String("--split"))
            split = true;
        else if (arg == QLatin1String("--records-on-scan"))
            recordsOnScan = true;
        else if (arg.startsWith("--case="))
            only = arg.mid(7);
        else if (arg.startsWith("--")) {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(arg));
            return 1;
        } else
            path = arg;
    }
    if (groups != QLatin1String("hex") && groups != QLatin1String("dec") && groups != QLatin1String("text")) {
        std::fprintf(stderr, "--groups takes hex, dec or text\n");
        return 1;
    }
    // The allocator as the app sets it, and each pass on fresh memory, as a run gets once the last
    // run's hits have gone back to the system (the bench gives back what the let-go left before it
    // measures). With --warm-allocator the freed memory stays in
    // the process for the next pass instead, so page faults drop out of both figures.
    if (!warmAllocator)
        Disposal::returnFreedMemoryPromptly();
    if (warmAllocator) {
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_TOP_PAD, 64 << 20);
        Disposal::keepFreedMemory(true);
    }
    QTemporaryDir temp;
    if (path.isEmpty()) {
        path = temp.filePath("bench.log");
        const QString loggen = QCoreApplication::applicationDirPath() + "/skelvane_loggen";
        if (QProcess::execute(loggen, {path, QString("--lines=%1").arg(lines)}) != 0) {
            std::fprintf(stderr, "could not run %s\n", qPrintable(loggen));
            return 1;
        }
    }
    ValueActions::ensureRegistered();
    ControlActions::ensureRegistered();
    auto macros = std::make_shared<MacroTable>();
    const auto handlers = ActionRegistry::instance().createPrototypes(macros);
    macros->storeMacro(
        MacroTable::makeMacro("took", MappingTreeConverter::fromView(*tookMacroView(), handlers)));
    RegexDescriptor search;
    search.setSearchDetails(pattern);
    search.setReplaceDetails(QString());
    // As the analysis run sets it: the mapping makes a run of hits' records as it reaches them.
    search.setRecordsOnScan(recordsOnScan);
    searchStats stats;
    VariableTable variables;
    const int workers = threads > 0 ? threads : scanWorkers();

    std::unique_ptr<DynamicBuffer> buffer;
    try {
        buffer = std::make_unique<DynamicBuffer>(QFileInfo(path));
    } catch (const RuntimeException& e) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), qPrintable(e.message()));
        return 1;
    }
    const qint64 lineCount = buffer->getMaxFileLine();

    // The whole file is searched and then mapped, as a run does. With --batch the file goes in slices,
    // each the analysis run's own file search over those lines, so a million hits with their spans
    // never sit in memory at once; a slice's fixed costs (starting threads, the last pieces) then
    // weigh more on the short search than on the walk, which flatters the ratio.
    struct Pass
    {
        qint64 searchNs = 0;
        qint64 mapNs = 0;
        Usage searchUse;
        Usage mapUse;
        qint64 recordNs = 0;
        qint64 mapAloneNs = 0;
        Usage recordUse;
        Usage mapAloneUse;
        qint64 hits = 0;
        qint64 errors = 0;
        qint64 peakKb = 0;
        // What the results hold once mapped (HitList::bytes), and what the process held at the
        // pass's start above the first pass's start, before the bench gave freed memory back.
        qint64 heldBytes = 0;
        qint64 leftKb = 0;
        // The allocator's own account at the pass's end: what it has handed out, and what lies free
        // in its heaps (held by the process, not by the results).
        qint64 inUseKb = 0;
        qint64 freeKb = 0;
        qint64 rgMs = 0;
        qint64 rgHits = 0;
        QString firstError;
        QString sample;
        bool oneWalk = false;

        double ratio() const { return searchNs > 0 ? double(mapNs) / double(searchNs) : 0.0; }
        double bytesPerHit() const { return hits > 0 ? peakKb * 1024.0 / double(hits) : 0.0; }
        // Search and mapping together against rg -c.
        double rgRatio() const { return rgMs > 0 ? (searchNs + mapNs) / 1e6 / double(rgMs) : 0.0; }
    };
    // The lines of a pass may run on several threads unless its commands both write and read
    // variables; writes then keep the last line's value through the table's ordered writes.
    bool inLineOrder = false;
    const qint64 startKb = residentKiB();
    const auto runPass = [&] {
        Pass pass;
        QElapsedTimer timer;
        // The reference, just before the pass: the whole file counted by ripgrep.
        pass.rgMs = rgCountMs(pattern, path, &pass.rgHits);
        const qint64 slice = sliceLines > 0 ? sliceLines : std::max<qint64>(1, lineCount);
        for (qint64 first = 0; first < lineCount; first += slice) {
            const qint64 last = std::min(lineCount, first + slice) - 1;
            search.setResults({});
            // The last slice's hits go on the disposal thread: not while this one is timed.
            Disposal::waitUntilDone();
            // What the let-go of the last pass's hits left in the process, as the app leaves it.
            if (first == 0)
                pass.leftKb = residentKiB() - startKb;
            resetPeakResident(warmAllocator);
            const qint64 residentBefore = peakResidentKiB();
            Usage before = Usage::now();
            timer.start();
            buffer->doParallelSearch(first, last, {pattern}, {&search}, &stats);
            pass.searchNs += timer.nsecsElapsed();
            pass.searchUse += Usage::now() - before;
            pass.errors += search.getFileSearchErrors().size();
            search.clearFileSearchErrors();
            if (split) {
                // The same hits recorded and then mapped one after the other, each on all threads;
                // their spans are then let go, so the walk below starts from the search's hits.
                MappingPass apart(handlers, &variables);
                before = Usage::now();
                timer.start();
                search.applyActionsToResults(stats, nullptr);
                pass.recordNs += timer.nsecsElapsed();
                pass.recordUse += Usage::now() - before;
                before = Usage::now();
                timer.start();
                apart.processMappings(search.getResults(), stats, inLineOrder ? 1 : workers);
                pass.mapAloneNs += timer.nsecsElapsed();
                pass.mapAloneUse += Usage::now() - before;
                search.setResults({});
                Disposal::waitUntilDone();
                buffer->doParallelSearch(first, last, {pattern}, {&search}, &stats);
                search.clearFileSearchErrors();
            }
            const SearchResults batch = search.getResults();

            // The analysis run's own step: the recording, then the mapping, or both in one walk
            // over the hits when both may go on several threads.
            before = Usage::now();
            timer.start();
            MappingPass mapping(handlers, &variables);
            pass.oneWalk = MappingPass::mapsAsItRecords(search, !inLineOrder);
            const MappingPass::Outcome outcome =
                mapping.recordAndMap(search, stats, inLineOrder ? 1 : workers, !inLineOrder);
            pass.mapNs += timer.nsecsElapsed();
            pass.mapUse += Usage::now() - before;
            pass.peakKb = std::max(pass.peakKb, peakResidentKiB() - residentBefore);
            pass.heldBytes += search.getResults().bytes();
            const struct mallinfo2 allocator = mallinfo2();
            pass.inUseKb = qint64((allocator.uordblks + allocator.hblkhd) / 1024);
            pass.freeKb = qint64(allocator.fordblks / 1024);
            pass.errors += outcome.recordingErrors.size() + outcome.mappingErrors.size();
            if (pass.firstError.isEmpty())
                pass.firstError =
                    outcome.recordingErrors.isEmpty()
                        ? outcome.mappingErrors.isEmpty() ? QString() : outcome.mappingErrors.first()
                        : outcome.recordingErrors.first();
            if (pass.sample.isEmpty() && !batch.isEmpty())
                pass.sample = batch.look(0)->lineDesc->lineText;
            pass.hits += batch.size();
        }
        search.setResults({});
        return pass;
    };

    std::printf("file: %s (%lld lines, %.1f MB); search %s\n", qPrintable(QFileInfo(path).fileName()),
                static_cast<long long>(lineCount), QFileInfo(path).size() / 1e6,
                recordsOnScan ? "making the records (--records-on-scan)"
                              : "without records, as the run does");
    if (sliceLines > 0)
        std::printf("searched and mapped %lld lines at a time (not as a run does)\n",
                    static_cast<long long>(sliceLines));
    else
        std::printf("searched and mapped as one whole file, as a run does\n");
    std::printf("%s\n", warmAllocator
                            ? "freed memory kept for the next pass (--warm-allocator, not as the app does)"
                            : "each pass on fresh memory: what the last one freed is given back first");
    const BenchCase cases[] = {
        {"value", mappingView(groups), "5 actions per hit", "5 commands per hit"},
        {"control", controlView(), "if gating var, macro", "var on half, macro of 3"},
    };
    for (const BenchCase& c : cases) {
        if (!only.isEmpty() && only != QLatin1String(c.name))
            continue;
        search.setActionDetails(MappingTreeConverter::fromView(*c.view, handlers));
        const int use = MacroActionTreeNode::variableUseOfTree(*search.getActionDetails(), macros.get());
        inLineOrder = (use & ActionTreeNode::ReadsVariables) && (use & ActionTreeNode::WritesVariables);
        // Whole passes are repeated and the one with the median ratio is reported, next to the range:
        // a single pass on a shared machine can be off by a fifth either way.
        std::vector<Pass> passes;
        for (int i = 0; i < runs; ++i)
            passes.push_back(runPass());
        std::vector<Pass> byRatio = passes;
        std::sort(byRatio.begin(), byRatio.end(),
                  [](const Pass& a, const Pass& b) { return a.ratio() < b.ratio(); });
        const Pass& median = byRatio[byRatio.size() / 2];

        std::printf("\ncase \"%s\": hits: %lld, mapping errors: %lld\n", c.name,
                    static_cast<long long>(median.hits), static_cast<long long>(median.errors));
        std::printf("pattern: %s (groups mapped as %s); rg -c: %lld lines\n", qPrintable(pattern),
                    qPrintable(groups), static_cast<long long>(median.rgHits));
        if (!median.firstError.isEmpty())
            std::printf("first error: %s\n", qPrintable(median.firstError.left(300)));
        std::printf("sample result: %s\n", qPrintable(median.sample));
        if (variables.hasVar(QStringLiteral("$lastId")))
            std::printf("$lastId after the run: %s\n",
                        qPrintable(variables.checkForVar(QStringLiteral("$lastId"))));
        std::printf("passes: %d, the one with the median ratio:\n", runs);
        const auto usage = [](const Usage& u) {
            std::printf("   [cpu %7.1f ms, %7lld page faults]\n", u.cpuNs / 1e6,
                        static_cast<long long>(u.faults));
        };
        std::printf("file search (DynamicBuffer::doParallelSearch):       %9.1f ms", median.searchNs / 1e6);
        usage(median.searchUse);
        std::printf("mapping (recording: %s; executing: %s)\n", c.actions, c.commands);
        std::printf("  recording and executing, %-25s: %9.1f ms (%d threads)",
                    median.oneWalk ? "in one walk" : "one after the other", median.mapNs / 1e6,
                    median.oneWalk ? scanWorkers()
                    : inLineOrder  ? 1
                                   : workers);
        usage(median.mapUse);
        std::printf("mapping total:                                       %9.1f ms (%.2f x the search)\n",
                    median.mapNs / 1e6, median.ratio());
        std::printf("ratio over the passes:                               %.2f .. %.2f\n",
                    byRatio.front().ratio(), byRatio.back().ratio());
        std::printf("rg -c of the pattern, just before the pass:          %9lld ms; search + mapping "
                    "%.1f ms = %.2f x rg -c\n",
                    static_cast<long long>(median.rgMs), (median.searchNs + median.mapNs) / 1e6,
                    median.rgRatio());
        std::printf("peak memory above the open file:                     %9.1f MB for %lld hits = %.0f "
                    "bytes per hit\n",
                    median.peakKb / 1024.0, static_cast<long long>(median.hits), median.bytesPerHit());
        qint64 largestKb = 0;
        for (const Pass& each : passes)
            largestKb = std::max(largestKb, each.peakKb);
        // A later pass may reuse memory an earlier one left in the process: the largest is the fair one.
        std::printf("largest peak of the passes:                          %9.1f MB = %.0f bytes per hit\n",
                    largestKb / 1024.0, median.hits ? largestKb * 1024.0 / double(median.hits) : 0.0);
        std::printf(
            "held by the results after the pass (blocks and kept lines): %.1f MB = %.0f bytes per hit\n",
            median.heldBytes / 1048576.0, median.hits ? double(median.heldBytes) / double(median.hits) : 0.0);
        std::printf("each pass: ");
        for (const Pass& each : passes)
            std::printf("[%.0f+%.0f ms vs rg %lld ms = %.2f, %.0f B/hit] ", each.searchNs / 1e6,
                        each.mapNs / 1e6, static_cast<long long>(each.rgMs), each.rgRatio(),
                        each.bytesPerHit());
        std::printf("\n");
        std::printf("the allocator at each pass's end, in use / free in its heaps:");
        for (const Pass& each : passes)
            std::printf(" %.0f / %.0f", each.inUseKb / 1024.0, each.freeKb / 1024.0);
        std::printf(" MB\n");
        // Memory the app's let-go does not give back is what the next pass would have been flattered by.
        std::printf("left in the process at each pass's start, before the bench gave it back:");
        for (const Pass& each : passes)
            std::printf(" %.1f", each.leftKb / 1024.0);
        std::printf(" MB\n");
        if (split) {
            std::printf("the same pass, recorded and mapped one after the other:\n");
            std::printf("  recording alone:                                   %9.1f ms (%.2f x the search)",
                        median.recordNs / 1e6, double(median.recordNs) / double(median.searchNs));
            usage(median.recordUse);
            std::printf("  mapping alone, after it:                           %9.1f ms (%.2f x the search)",
                        median.mapAloneNs / 1e6, double(median.mapAloneNs) / double(median.searchNs));
            usage(median.mapAloneUse);
            // One recorded line, copied and mapped again and again on this thread: the mapping's
            // own work per hit, with its data in the cache (the copy's cost is taken off).
            search.setResults({});
            buffer->doParallelSearch(0, std::min<qint64>(lineCount, 1000) - 1, {pattern}, {&search}, &stats);
            search.applyActionsToResults(stats, nullptr);
            const SearchResults few = search.getResults();
            if (!few.isEmpty() && few.first()->lineDesc) {
                const LineDescriptor& line = *few.first()->lineDesc;
                MappingPass one(handlers, &variables);
                // Variable writes stay with the thread until the end, as in the walk.
                VariableTable::OrderedWriter writer(variables, VariableTable::beginOrderedPass());
                QStringList ignored;
                constexpr int kTimes = 500000;
                QElapsedTimer timer;
                timer.start();
                for (int i = 0; i < kTimes; ++i)
                    line.clone(true);
                const qint64 copies = timer.nsecsElapsed();
                timer.start();
                for (int i = 0; i < kTimes; ++i) {
                    writer.setLine(i);
                    one.mapLine(*line.clone(true), ignored);
                }
                const qint64 mapped = timer.nsecsElapsed() - copies;
                std::printf("  one hit's line (%lld spans) mapped on one thread:   %9.1f ns a time\n",
                            static_cast<long long>(line.metaData.size()), double(mapped) / kTimes);
            }
            search.setResults({});
        }
    }
    return 0;
}
