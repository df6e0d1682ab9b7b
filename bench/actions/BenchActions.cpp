// Times a mapping of five value actions over the hits of a whole-file search, next to the search.
// Usage: bench_actions [LOGFILE] [--lines=N]   (without a file, skelvane_loggen writes one)
#include "actions/CommandApplier.h"

#include "actions/ValueActions.h"
#include "actions/ActionTestSupport.h"
#include "logfile/SearchDescriptor.h"
#include "logfile/searchStats.h"
#include "model/ActionRegistry.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <vector>

namespace {

constexpr qsizetype kBatch = 50000;

// Runs body(begin, end, worker) over [0, count) in contiguous parts on up to `workers` threads.
template <typename Body>
void parallelFor(qint64 count, int workers, Body&& body)
{
    const qint64 share = (count + workers - 1) / std::max(1, workers);
    std::vector<std::future<void>> rest;
    for (int w = 1; w < workers; ++w) {
        const qint64 begin = w * share;
        const qint64 end = std::min(count, begin + share);
        if (begin < end)
            rest.push_back(std::async(std::launch::async, [&body, begin, end, w] { body(begin, end, w); }));
    }
    body(0, std::min(count, share), 0);
    for (auto& part : rest)
        part.get();
}

std::shared_ptr<ViewNode> item(const QString& text, const std::shared_ptr<OperationDescriptor>& record = nullptr)
{
    auto node = std::make_shared<ViewNode>(text);
    if (record)
        node->itemData = QVariant::fromValue(record);
    return node;
}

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

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString path;
    qint64 lines = 1000000;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith("--lines="))
            lines = arg.mid(8).toLongLong();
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        return 1;
    }

    ValueActions::ensureRegistered();
    const auto handlers = ActionRegistry::instance().createPrototypes();
    RegexDescriptor search;
    search.setSearchDetails(R"(id=0x([0-9a-f]+) took=(\d+)ms)");
    search.setActionDetails(MappingTreeConverter::fromView(*mappingView(), handlers));
    Pcre2Matcher matcher(search.getRgxCode());
    searchStats stats;
    const int workers = std::clamp(QThread::idealThreadCount() / 2, 1, 8);

    // The search: read each line, decode it, match in process, keep a copy of each hit's line.
    // It stands in for the file search of an analysis run and does what that search does per line.
    qint64 searchNs = 0;
    qint64 recordNs = 0;
    qint64 executeNs = 0;
    qint64 hits = 0;
    qint64 lineNumber = 0;
    qint64 errors = 0;
    QString sample;
    QElapsedTimer timer;
    bool atEnd = false;
    while (!atEnd) {
        timer.start();
        SearchResults batch;
        batch.reserve(kBatch);
        while (batch.size() < kBatch) {
            const qint64 position = file.pos();
            QByteArray raw = file.readLine();
            if (raw.isEmpty()) {
                atEnd = true;
                break;
            }
            if (raw.endsWith('\n'))
                raw.chop(1);
            const QString text = QString::fromUtf8(raw);
            if (matcher.match(text)) {
                auto hit = std::make_shared<SearchDescriptor>();
                hit->lineDesc = std::make_shared<LineDescriptor>(lineNumber, position, text);
                hit->rxMatch = std::make_shared<SearchMatch>(text, matcher.groups());
                batch.append(std::move(hit));
            }
            ++lineNumber;
        }
        searchNs += timer.nsecsElapsed();

        timer.start();
        search.setResults(batch);
        errors += search.applyActionsToResults(stats).size();
        recordNs += timer.nsecsElapsed();

        // The handlers are const prototypes, so lines can be executed on several threads at once.
        timer.start();
        std::atomic<qint64> failed{0};
        parallelFor(batch.size(), workers, [&](qint64 begin, qint64 end, int) {
            for (qint64 i = begin; i < end; ++i)
                failed += applyRecordedCommands(*std::as_const(batch)[i]->lineDesc, handlers, nullptr).size();
        });
        errors += failed;
        executeNs += timer.nsecsElapsed();
        if (sample.isEmpty() && !batch.isEmpty())
            sample = batch.first()->lineDesc->lineText;
        hits += batch.size();
        // Dropping the batch's hits belongs to neither side.
        search.setResults({});
    }
    const double searchMs = searchNs / 1e6;
    const double mapMs = (recordNs + executeNs) / 1e6;
    std::printf("file: %s (%lld lines, %.1f MB)\n", qPrintable(QFileInfo(path).fileName()),
                static_cast<long long>(lineNumber), QFileInfo(path).size() / 1e6);
    std::printf("hits: %lld, mapping errors: %lld\n", static_cast<long long>(hits), static_cast<long long>(errors));
    std::printf("sample result: %s\n", qPrintable(sample));
    std::printf("file search (read, decode, PCRE2 match, hit copies): %9.1f ms\n", searchMs);
    std::printf("mapping, recording phase (5 actions per hit):        %9.1f ms\n", recordNs / 1e6);
    std::printf("mapping, executing phase (5 commands per hit):       %9.1f ms (%d threads)\n", executeNs / 1e6,
                workers);
    std::printf("mapping total:                                       %9.1f ms (%.2f x the search)\n", mapMs,
                searchMs > 0 ? mapMs / searchMs : 0.0);
    return 0;
}
