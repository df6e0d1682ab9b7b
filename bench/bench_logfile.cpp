// Times the whole-file paths of the log file model on one file: opening (the line index), paged
// access, the in-process and the library file searches, and the memory each hit takes.
#include "logfile/DynamicBuffer.h"
#include "logfile/RipGrepEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <utility>
#include <vector>

namespace {

class CountingTarget : public FileSearchTarget
{
public:
    explicit CountingTarget(qint64 type) : mType(type) {}
    qint64 fileSearchType() const override { return mType; }
    QString fileSearchReplacement() const override { return {}; }
    QList<FileSearchNode*> fileSearchNodes() const override { return {}; }
    void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) override
    {
        results.append(std::move(hits));
    }
    void addFileSearchError(const QString& message) override { errors.append(message); }
    // As the search node does: the finished list keeps no growth reserve.
    void fileSearchFinished() override { results.squeeze(); }

    SearchResults results;
    QStringList errors;

private:
    qint64 mType;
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

// The heap chunk of a line's text (its usable size and malloc's size word).
size_t textBytes(const QString& text)
{
    auto* block = const_cast<QString&>(text).data_ptr().d_ptr();
    return block ? malloc_usable_size(block) + sizeof(size_t) : 0;
}

// The block of a result list: its slots, reserve included, and the array header.
size_t listBytes(const SearchResults& list)
{
    return list.capacity() ? size_t(list.capacity()) * sizeof(SearchResults::value_type) + 16 : 0;
}

// Memory per hit is the growth of the heap in use (all arenas, mmapped blocks included) over the
// whole search divided by the hits, less each hit line's own text block. The result list's block
// (one slot per hit plus its growth reserve) is part of that growth; it is also shown on its own.
struct SearchFigure
{
    double ms = 0;
    qsizetype hits = 0;
    double bytesPerHit = 0;
    double listBytesPerHit = 0;
};

SearchFigure timeSearch(DynamicBuffer& buffer, const QString& pattern, qint64 type, int runs)
{
    SearchFigure figure;
    figure.ms = 1e300;
    for (int run = 0; run < runs; ++run) {
        CountingTarget target(type);
        searchStats stats;
        malloc_trim(0);
        const size_t before = heapInUse();
        QElapsedTimer timer;
        timer.start();
        buffer.doParallelSearch(0, buffer.getMaxFileLine(), {pattern}, {&target}, &stats);
        figure.ms = std::min(figure.ms, millis(timer));
        const size_t after = heapInUse();
        if (!target.errors.isEmpty())
            std::printf("  error: %s\n", qPrintable(target.errors.join(QStringLiteral("; "))));
        figure.hits = target.results.size();
        size_t text = 0;
        for (const auto& hit : target.results)
            text += textBytes(hit->lineDesc->lineText);
        if (figure.hits) {
            figure.bytesPerHit = (double(after) - double(before) - double(text)) / double(figure.hits);
            figure.listBytesPerHit = double(listBytes(target.results)) / double(figure.hits);
        }
    }
    return figure;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOGFILE [FRAMEWORKS_DIR]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (argc > 2)
        RipGrepEngine::setDefaultFrameworksDir(QString::fromLocal8Bit(argv[2]));

    QElapsedTimer timer;
    double openMs = 1e300;
    std::unique_ptr<DynamicBuffer> buffer;
    for (int run = 0; run < 3; ++run) {
        buffer.reset();
        timer.start();
        // The default page size of the preferences.
        buffer = std::make_unique<DynamicBuffer>(QFileInfo(path), DynamicBuffer::kDefaultPageSize);
        openMs = std::min(openMs, millis(timer));
    }
    const qint64 lines = buffer->getMaxFileLine();
    const double indexPerLine =
        double(buffer->lineIndex()->indexBytes()) / double(std::max<qint64>(lines, 1));
    std::printf("open (line index + first page): %.1f ms, %lld lines, %.2f index bytes per line\n", openMs,
                static_cast<long long>(lines), indexPerLine);

    // Jumps to random positions, each serving 60 lines with whatever page fill it needs.
    auto* random = QRandomGenerator::global();
    std::vector<double> jumps;
    size_t maxResident = 0;
    for (int i = 0; i < 200; ++i) {
        const qint64 at = random->bounded(std::max<qint64>(lines - 60, 1));
        timer.start();
        const LineList served = buffer->getLines(at, at + 59);
        jumps.push_back(millis(timer));
        if (served.size() != std::min<qint64>(60, lines - at))
            std::printf("  jump to %lld served %lld lines\n", static_cast<long long>(at),
                        static_cast<long long>(served.size()));
        const auto current = buffer->currentPage();
        const auto next = buffer->nextPage();
        maxResident =
            std::max(maxResident, size_t(current ? 1 : 0) + size_t(next && next != current ? 1 : 0));
    }
    std::sort(jumps.begin(), jumps.end());
    std::printf("paged jump, 60 lines: median %.3f ms, max %.3f ms; pages resident at most %zu\n",
                jumps[jumps.size() / 2], jumps.back(), maxResident);

    // Reads inside the current page.
    const qint64 base = buffer->currentPage()->getStartLine() + 1000;
    buffer->getLines(base, base + 59);
    timer.start();
    constexpr int kInside = 10000;
    for (int i = 0; i < kInside; ++i)
        buffer->getLines(base + (i % 5000), base + (i % 5000) + 59);
    std::printf("paged read inside the page, 60 lines: %.4f ms each\n", millis(timer) / kInside);

    // A forward scroll through 200000 lines, 60 at a time.
    double worstScroll = 0;
    for (qint64 at = 0; at < std::min<qint64>(lines, 200000); at += 60) {
        timer.start();
        buffer->getLines(at, at + 59);
        worstScroll = std::max(worstScroll, millis(timer));
        const auto current = buffer->currentPage();
        const auto next = buffer->nextPage();
        maxResident =
            std::max(maxResident, size_t(current ? 1 : 0) + size_t(next && next != current ? 1 : 0));
    }
    std::printf("forward scroll, 60 lines a step: worst step %.3f ms; pages resident at most %zu\n",
                worstScroll, maxResident);

    const QString patterns[] = {QStringLiteral("ERROR"), QStringLiteral("took=\\d{4}ms")};
    for (const QString& pattern : patterns) {
        const SearchFigure pcre = timeSearch(*buffer, pattern, FileSearchTarget::PCRE2, 3);
        const SearchFigure rp = timeSearch(*buffer, pattern, FileSearchTarget::RP, 3);
        const std::pair<const char*, const SearchFigure*> rows[] = {{"PCRE2 search", &pcre},
                                                                    {"RP search   ", &rp}};
        for (const auto& [name, figure] : rows)
            std::printf(
                "%s %-14s %8.1f ms, %lld hits, %.0f bytes per hit besides the text: %.0f in the hit's "
                "records, %.0f in the result list\n",
                name, qPrintable(pattern), figure->ms, static_cast<long long>(figure->hits),
                figure->bytesPerHit, figure->bytesPerHit - figure->listBytesPerHit, figure->listBytesPerHit);
    }
    return 0;
}
