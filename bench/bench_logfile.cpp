// Times one whole-file path of the log file model per run, so a script can interleave the runs with
// wc -l and rg -c on the same file:
//   bench_logfile FILE open                 the line index (and first page)
//   bench_logfile FILE search ENGINE PATTERN [NODE...]  one search, ENGINE pcre2 (in process) or rp /
//                                           rppcre2; each NODE a top-level node of its mapping tree:
//                                           anchw START END, linew FIRST LAST, linep N, or other
//   bench_logfile FILE paging               jumps, reads inside a page, a forward scroll
//   bench_logfile FILE cancel               a search with no hit, cancelled 20 ms after it starts
// REPEAT=N runs a search N times and times the last, for a profiler to see the search.
// Each prints one line of "key=value" figures. FRAMEWORKS_DIR in the environment names the folder
// of the line-search library.
#include "BenchMemory.h"

#include "logfile/DynamicBuffer.h"
#include "logfile/RipGrepEngine.h"
#include "platform/Disposal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

class BenchNode : public FileSearchNode
{
public:
    BenchNode(QString type, QString amount, QString inputBase)
        : mType(std::move(type)), mAmount(std::move(amount)), mInputBase(std::move(inputBase))
    {
    }
    QString fileSearchNodeType() const override { return mType; }
    QString fileSearchAmount() const override { return mAmount; }
    QString fileSearchInputBase() const override { return mInputBase; }
    bool fileSearchInAnchorWindow() const override { return mOpen; }
    void setFileSearchInAnchorWindow(bool open) override { mOpen = open; }

private:
    QString mType;
    QString mAmount;
    QString mInputBase;
    bool mOpen = false;
};

class CountingTarget : public FileSearchTarget
{
public:
    explicit CountingTarget(qint64 type, const std::vector<std::unique_ptr<BenchNode>>* nodes = nullptr,
                            QString replacement = {})
        : mType(type), mNodes(nodes), mReplacement(std::move(replacement))
    {
    }
    qint64 fileSearchType() const override { return mType; }
    QString fileSearchReplacement() const override { return mReplacement; }
    QList<FileSearchNode*> fileSearchNodes() const override
    {
        QList<FileSearchNode*> list;
        if (mNodes)
            for (const auto& node : *mNodes)
                list.append(node.get());
        return list;
    }
    void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) override
    {
        results.append(std::move(hits));
    }
    void addFileSearchError(const QString& message) override { errors.append(message); }
    void fileSearchFinished() override { results.squeeze(); }

    SearchResults results;
    QStringList errors;

private:
    qint64 mType;
    const std::vector<std::unique_ptr<BenchNode>>* mNodes;
    QString mReplacement;
};

double millis(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Processor time of every thread of the process so far, user and system.
double cpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

int usage(const char* name)
{
    std::fprintf(
        stderr,
        "usage: %s FILE open | search ENGINE PATTERN [anchw START END | linew FIRST LAST | linep N | "
        "other]... | paging | cancel\n",
        name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the app sets it.
    Disposal::returnFreedMemoryPromptly();
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return usage(argv[0]);
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QByteArray mode = argv[2];
    if (!qEnvironmentVariableIsEmpty("FRAMEWORKS_DIR"))
        RipGrepEngine::setDefaultFrameworksDir(qEnvironmentVariable("FRAMEWORKS_DIR"));

    QElapsedTimer timer;
    timer.start();
    auto buffer = std::make_unique<DynamicBuffer>(QFileInfo(path), DynamicBuffer::kDefaultPageSize);
    const double openMs = millis(timer);
    const qint64 lines = buffer->getMaxFileLine();
    if (mode == "open") {
        std::printf("ms=%.1f lines=%lld index_bytes_per_line=%.3f peak_mib=%.1f rss_mib=%.1f\n", openMs,
                    static_cast<long long>(lines),
                    double(buffer->lineIndex()->indexBytes()) / double(std::max<qint64>(lines, 1)), peakMiB(),
                    double(residentKiB()) / 1024.0);
        return 0;
    }

    if (mode == "search" && argc >= 5) {
        const QByteArray engine = argv[3];
        const QString pattern = QString::fromLocal8Bit(argv[4]);
        const qint64 type = engine == "pcre2" ? FileSearchTarget::PCRE2
                            : engine == "rp"  ? FileSearchTarget::RP
                                              : FileSearchTarget::RP_PCRE2;
        std::vector<std::unique_ptr<BenchNode>> nodes;
        for (int i = 5; i < argc;) {
            const QString kind = QString::fromLocal8Bit(argv[i]);
            const int operands = kind == "anchw" || kind == "linew" ? 2 : kind == "linep" ? 1 : 0;
            if (i + operands >= argc)
                return usage(argv[0]);
            nodes.push_back(std::make_unique<BenchNode>(
                kind, operands > 0 ? QString::fromLocal8Bit(argv[i + 1]) : QString(),
                operands > 1 ? QString::fromLocal8Bit(argv[i + 2]) : QString()));
            i += 1 + operands;
        }
        // REPEAT=N in the environment searches N - 1 times before the timed search, for a profiler
        // to see the search and not the open; REPLACE=TEXT gives the search that replacement.
        const QString replacement = qEnvironmentVariable("REPLACE");
        for (int i = 1; i < qEnvironmentVariableIntValue("REPEAT"); ++i) {
            CountingTarget warm(type, &nodes, replacement);
            buffer->doParallelSearch(0, buffer->getMaxFileLine(), {pattern}, {&warm}, nullptr);
        }
        CountingTarget target(type, &nodes, replacement);
        searchStats stats;
        malloc_trim(0);
        const size_t before = heapInUse();
        const double cpuBefore = cpuMillis();
        timer.start();
        buffer->doParallelSearch(0, buffer->getMaxFileLine(), {pattern}, {&target}, &stats);
        const double ms = millis(timer);
        const double cpuMs = cpuMillis() - cpuBefore;
        const size_t after = heapInUse();
        for (const QString& error : target.errors)
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
        const qsizetype hits = target.results.size();
        const double perHit = hits ? (double(after) - double(before)) / double(hits) : 0.0;
        const double structural = hits ? double(target.results.bytes()) / double(hits) : 0.0;
        // A look at the first hit: its text is made from the file when asked for.
        const QString first = hits ? target.results.peek(0)->lineDesc->lineText.left(40) : QString();
        std::printf(
            "ms=%.1f cpu_ms=%.1f hits=%lld heap_bytes_per_hit=%.1f block_bytes_per_hit=%.1f peak_mib=%.1f "
            "first=\"%s\"\n",
            ms, cpuMs, static_cast<long long>(hits), perHit, structural, peakMiB(), qPrintable(first));
        return 0;
    }

    if (mode == "paging") {
        // Jumps to random positions, each serving 60 lines with whatever page fill it needs.
        QRandomGenerator random(12345);
        std::vector<double> jumps;
        for (int i = 0; i < 200; ++i) {
            const qint64 at = random.bounded(std::max<qint64>(lines - 60, 1));
            timer.start();
            const LineList served = buffer->getLines(at, at + 59);
            jumps.push_back(millis(timer));
            if (served.size() != std::min<qint64>(60, lines - at))
                std::fprintf(stderr, "jump to %lld served %lld lines\n", static_cast<long long>(at),
                             static_cast<long long>(served.size()));
        }
        std::sort(jumps.begin(), jumps.end());
        const qint64 base = buffer->currentPage()->getStartLine() + 1000;
        buffer->getLines(base, base + 59);
        timer.start();
        constexpr int kInside = 10000;
        for (int i = 0; i < kInside; ++i)
            buffer->getLines(base + (i % 5000), base + (i % 5000) + 59);
        const double inside = millis(timer) / kInside;
        double worstScroll = 0;
        for (qint64 at = 0; at < std::min<qint64>(lines, 200000); at += 60) {
            timer.start();
            buffer->getLines(at, at + 59);
            worstScroll = std::max(worstScroll, millis(timer));
        }
        std::printf("jump_median_ms=%.3f jump_max_ms=%.3f inside_page_ms=%.4f scroll_worst_ms=%.3f\n",
                    jumps[jumps.size() / 2], jumps.back(), inside, worstScroll);
        return 0;
    }

    if (mode == "cancel") {
        // A pattern no line holds, so the search runs to the end unless the cancel stops it.
        for (const qint64 type : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
            CountingTarget target(type);
            buffer->setKillSearch(0);
            std::thread canceller([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                buffer->setKillSearch(1);
            });
            timer.start();
            buffer->doParallelSearch(0, buffer->getMaxFileLine(), {QStringLiteral("no line holds this")},
                                     {&target}, nullptr);
            const double ms = millis(timer);
            canceller.join();
            std::printf("%s cancelled_after_ms=%.1f stop_took_ms=%.1f\n",
                        type == FileSearchTarget::PCRE2 ? "pcre2" : "rppcre2", ms, ms - 20.0);
        }
        return 0;
    }
    return usage(argv[0]);
}
