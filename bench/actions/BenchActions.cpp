// Times a mapping of five value actions over the hits of the analysis run's file search, next to
// that search.
// Usage: bench_actions [LOGFILE] [--lines=N] [--threads=N for the executing phase] [--runs=N passes]
// (without a file, skelvane_loggen writes one)
#include "actions/ActionTestSupport.h"
#include "actions/ValueActions.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/SearchDescriptor.h"
#include "logfile/searchStats.h"
#include "model/ActionRegistry.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"
#include "platform/ParallelFor.h"
#include "run/MappingPass.h"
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

constexpr qint64 kBatch = 100000;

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

// $1 (the id in hex): h2d, then digit groups of three; $2 (the time): shift left, written in hex,
// with a prefix; $0: upper case.
std::shared_ptr<ViewNode> mappingView()
{
    auto root = std::make_shared<ViewNode>("Mappings");
    auto id = item("$1 - id");
    id->appendChild(item("h2d"));
    id->appendChild(item("ins(3,\\,,Right,-1)", args("3", ",", "Right")));
    auto took = item("$2 - took");
    took->appendChild(item("lsft(2,d,h,8)", args("2", "d", "h", 8)));
    took->appendChild(item("prfx(,0x,,-1)", args("", "0x", "")));
    auto whole = item("$0 - line");
    whole->appendChild(item("upp"));
    root->appendChild(id);
    root->appendChild(took);
    root->appendChild(whole);
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    // The file buffer reads its page size from the preferences, which need a GUI application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Each slice frees what the last one built; without this every worker's heap would shrink and
    // grow again, and the kernel's address-space lock, not the mapping, would set the pace.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_TOP_PAD, 64 << 20);
    QString path;
    qint64 lines = 1000000;
    int threads = 0;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--lines="))
            lines = arg.mid(8).toLongLong();
        else if (arg.startsWith("--threads="))
            threads = arg.mid(10).toInt();
        else if (arg.startsWith("--runs="))
            runs = std::max(1, arg.mid(7).toInt());
        else
            path = arg;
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
    const auto handlers = ActionRegistry::instance().createPrototypes();
    const QString pattern = QStringLiteral(R"(id=0x([0-9a-f]+) took=(\d+)ms)");
    RegexDescriptor search;
    search.setSearchDetails(pattern);
    search.setReplaceDetails(QString());
    search.setActionDetails(MappingTreeConverter::fromView(*mappingView(), handlers));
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

    // The file is searched and mapped in slices, so a million hits with their spans never sit in
    // memory at once; each slice is the analysis run's own file search over those lines.
    struct Pass
    {
        qint64 searchNs = 0;
        qint64 recordNs = 0;
        qint64 executeNs = 0;
        Usage searchUse;
        Usage recordUse;
        Usage executeUse;
        qint64 hits = 0;
        qint64 errors = 0;
        QString sample;

        qint64 mapNs() const { return recordNs + executeNs; }
        double ratio() const { return searchNs > 0 ? double(mapNs()) / double(searchNs) : 0.0; }
    };
    const auto runPass = [&] {
        Pass pass;
        QElapsedTimer timer;
        for (qint64 first = 0; first < lineCount; first += kBatch) {
            const qint64 last = std::min(lineCount, first + kBatch) - 1;
            search.setResults({});
            Usage before = Usage::now();
            timer.start();
            buffer->doParallelSearch(first, last, {pattern}, {&search}, &stats);
            pass.searchNs += timer.nsecsElapsed();
            pass.searchUse += Usage::now() - before;
            pass.errors += search.getFileSearchErrors().size();
            search.clearFileSearchErrors();
            const SearchResults batch = search.getResults();

            before = Usage::now();
            timer.start();
            pass.errors += search.applyActionsToResults(stats).size();
            pass.recordNs += timer.nsecsElapsed();
            pass.recordUse += Usage::now() - before;

            // The handlers are const prototypes, so lines can be executed on several threads at once.
            before = Usage::now();
            timer.start();
            std::atomic<qint64> failed{0};
            // Small pieces taken in turn, as the recording walk does.
            constexpr qint64 kPiece = 2048;
            std::atomic<qint64> next{0};
            parallelFor(workers, workers, [&](qint64, qint64, int) {
                MappingPass pass(handlers, &variables);
                QStringList errors;
                for (qint64 begin = next.fetch_add(kPiece); begin < batch.size();
                     begin = next.fetch_add(kPiece))
                    for (qint64 i = begin; i < std::min<qint64>(batch.size(), begin + kPiece); ++i)
                        pass.mapLine(*batch[i]->lineDesc, errors);
                // Counted here and added once: a shared counter per hit would be a contended line.
                failed += errors.size();
            });
            pass.errors += failed;
            pass.executeNs += timer.nsecsElapsed();
            pass.executeUse += Usage::now() - before;
            if (pass.sample.isEmpty() && !batch.isEmpty())
                pass.sample = batch.first()->lineDesc->lineText;
            pass.hits += batch.size();
        }
        search.setResults({});
        return pass;
    };
    // Whole passes are repeated and the one with the median ratio is reported, next to the range:
    // a single pass on a shared machine can be off by a fifth either way.
    std::vector<Pass> passes;
    for (int i = 0; i < runs; ++i)
        passes.push_back(runPass());
    std::vector<Pass> byRatio = passes;
    std::sort(byRatio.begin(), byRatio.end(),
              [](const Pass& a, const Pass& b) { return a.ratio() < b.ratio(); });
    const Pass& median = byRatio[byRatio.size() / 2];

    std::printf("file: %s (%lld lines, %.1f MB)\n", qPrintable(QFileInfo(path).fileName()),
                static_cast<long long>(lineCount), QFileInfo(path).size() / 1e6);
    std::printf("hits: %lld, mapping errors: %lld\n", static_cast<long long>(median.hits),
                static_cast<long long>(median.errors));
    std::printf("sample result: %s\n", qPrintable(median.sample));
    std::printf("passes: %d, the one with the median ratio:\n", runs);
    const auto usage = [](const Usage& use) {
        std::printf("   [cpu %7.1f ms, %7lld page faults]\n", use.cpuNs / 1e6,
                    static_cast<long long>(use.faults));
    };
    std::printf("file search (DynamicBuffer::doParallelSearch):       %9.1f ms", median.searchNs / 1e6);
    usage(median.searchUse);
    std::printf("mapping, recording phase (5 actions per hit):        %9.1f ms", median.recordNs / 1e6);
    usage(median.recordUse);
    std::printf("mapping, executing phase (5 commands per hit):       %9.1f ms (%d threads)",
                median.executeNs / 1e6, workers);
    usage(median.executeUse);
    std::printf("mapping total:                                       %9.1f ms (%.2f x the search)\n",
                median.mapNs() / 1e6, median.ratio());
    std::printf("ratio over the passes:                               %.2f .. %.2f\n",
                byRatio.front().ratio(), byRatio.back().ratio());
    return 0;
}
