#include "logfile/HitBlock.h"

#include "logfile/HitBlockRuns.h"
#include "platform/TextBuffers.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <vector>

// Settling a run whose hits are all finished: its records go, and it keeps only what its mappings
// changed, compactly, for the records made again later.

namespace {

// A shared start and end shorter than this together are not worth their lengths.
constexpr qsizetype kSpliceAtLeast = 16;

} // namespace

HitBlock::Form HitBlock::Settled::formOf(QStringView text)
{
    if (QtPrivate::isLatin1(text))
        return Form::Latin1;
    // A lone surrogate has no UTF-8 form.
    return QtPrivate::isValidUtf16(text) ? Form::Utf8 : Form::Utf16;
}

void HitBlock::Settled::restore(qsizetype j, LineDescriptor& line, bool stale) const
{
    // A whole kept text is the mapping's own and stays; the rest stood on the source's line.
    if (stale && (form(j) == Form::Source || spliced(j)))
        return;
    QString kept;
    if (text(j, kept, &line.lineText))
        line.lineText = std::move(kept);
    if (!hasSpans(j))
        return;
    const quint32 from = spanBegin(j);
    const quint32 to = spanEnds[size_t(j)];
    line.metaData.reserve(qsizetype(to - from));
    for (quint32 s = from; s < to; ++s) {
        const KeptSpan& span = spans[s];
        LineMetaData& made = line.metaData.emplaceBack(span.start, span.end);
        made.cmds = commands[span.commands];
    }
}

void HitBlock::settle(qsizetype first, qsizetype end, SpanFilter keep) const
{
    if (mExplicit || first >= end)
        return;
    RunTable* runs = mTable.load(std::memory_order_acquire);
    if (!runs)
        return;
    end = std::min(end, size());
    for (qsizetype k = std::max<qsizetype>(0, first); k < end;) {
        const size_t r = size_t(k / kRunHits);
        const qsizetype runEnd = std::min(end, qsizetype(r + 1) * kRunHits);
        const qsizetype runSize = std::min<qsizetype>(kRunHits, size() - qsizetype(r) * kRunHits);
        if (Run* run = runs->runs[r].load(std::memory_order_acquire)) {
            const qsizetype done = runEnd - k;
            if (run->finished.fetch_add(done, std::memory_order_acq_rel) + done == runSize)
                settleRun(r, keep);
        }
        k = runEnd;
    }
}

void HitBlock::settleRun(size_t r, SpanFilter keep) const
{
    RunTable& table = *mTable.load(std::memory_order_acquire);
    Run* run = table.runs[r].load(std::memory_order_acquire);
    RunLines& lines = *run->lines;
    const qsizetype count = lines.count;
    qint64 bytes = 0;
    qsizetype spans = 0;
    bool changed = false;
    for (qsizetype j = 0; j < count; ++j) {
        const SearchDescriptor* hit = run->kept[size_t(j)].get();
        const RunLine& made = lines.lines[size_t(j)];
        // A record given in place of the run's own, or one that holds more than a line and its
        // match, stays as it is, and with it the run.
        if (!hit || hit->lineDesc.get() != &made.line ||
            (hit->rxMatch && hit->rxMatch.get() != &made.match) || !hit->subDescs.isEmpty() ||
            made.line.lineDecorator() != 0 || made.line.lineStartPixel() != 0 ||
            made.line.lineEndPixel() != 0)
            return;
        if (!made.unchanged()) {
            changed = true;
            // At most: the whole text in UTF-8, or its changed part with the two lengths.
            bytes += 3 * made.line.lineText.size() + 8;
        }
        for (const LineMetaData& span : made.line.metaData)
            spans += keep && keep(span) ? 1 : 0;
    }
    if (bytes > qint64(Settled::kEndMask))
        return;
    std::shared_ptr<Settled> settled;
    if (changed || spans > 0) {
        // Written in this thread's rooms first: the run keeps just what it uses, in one block.
        thread_local std::vector<char> room;
        thread_local std::vector<quint32> entries;
        thread_local std::vector<quint32> spanEnds;
        thread_local std::vector<KeptSpan> keptSpans;
        room.resize(size_t(std::max<qint64>(bytes, 1)));
        entries.resize(size_t(count));
        spanEnds.resize(spans > 0 ? size_t(count) : 0);
        keptSpans.clear();
        std::vector<CmdList> commands;
        qint64 longest = 0;
        quint32 at = 0;
        for (qsizetype j = 0; j < count; ++j) {
            const RunLine& made = lines.lines[size_t(j)];
            Form form = Form::Source;
            if (!made.unchanged()) {
                QStringView text(made.line.lineText);
                char* to = room.data() + at;
                longest = std::max<qint64>(longest, text.size());
                // The start and end the line shares with the text it was made from.
                const QStringView source(made.made);
                const qsizetype most = std::min(text.size(), source.size());
                const qsizetype head = TextBuffers::sharedStart(text.utf16(), source.utf16(), most);
                const qsizetype tail = TextBuffers::sharedEnd(text.utf16() + text.size(),
                                                              source.utf16() + source.size(), most - head);
                if (made.kept && head + tail >= kSpliceAtLeast) {
                    const quint32 shared[2] = {quint32(head), quint32(tail)};
                    std::memcpy(to, shared, sizeof(shared));
                    to += sizeof(shared);
                    at += quint32(sizeof(shared));
                    text = text.mid(head, text.size() - head - tail);
                    form = QtPrivate::isLatin1(text) ? Form::SplicedLatin1 : Form::SplicedUtf16;
                } else {
                    form = Settled::formOf(text);
                }
                const qsizetype size = text.size();
                if (form == Form::Latin1 || form == Form::SplicedLatin1) {
                    TextBuffers::narrowLatin1(text.utf16(), size, to);
                    at += quint32(size);
                } else if (form == Form::Utf16 || form == Form::SplicedUtf16) {
                    std::memcpy(to, text.utf16(), size_t(size) * 2);
                    at += quint32(size * 2);
                } else {
                    const QByteArray utf8 = text.toUtf8();
                    std::memcpy(to, utf8.constData(), size_t(utf8.size()));
                    at += quint32(utf8.size());
                }
            }
            entries[size_t(j)] = at | (quint32(form) << Settled::kFormShift);
            if (spans == 0)
                continue;
            for (const LineMetaData& span : made.line.metaData) {
                if (!keep(span))
                    continue;
                // The spans of one action share its command: the run keeps each list once.
                constexpr quint32 kLookedAt = 32;
                quint32 index = 0;
                while (index < commands.size() && index < kLookedAt && !commands[index].sameAs(span.cmds))
                    ++index;
                if (index == kLookedAt)
                    index = quint32(commands.size());
                if (index == commands.size())
                    commands.push_back(span.cmds);
                keptSpans.push_back(KeptSpan{span.startIdx, span.endIdx, index});
            }
            spanEnds[size_t(j)] = quint32(keptSpans.size());
        }
        settled = std::make_shared<Settled>(count, keptSpans.size(), size_t(at));
        std::memcpy(settled->entries, entries.data(), size_t(count) * sizeof(quint32));
        if (settled->spanEnds) {
            std::memcpy(settled->spanEnds, spanEnds.data(), size_t(count) * sizeof(quint32));
            std::memcpy(static_cast<void*>(settled->spans), keptSpans.data(),
                        keptSpans.size() * sizeof(KeptSpan));
        }
        std::memcpy(settled->bytes, room.data(), at);
        settled->longest = longest;
        commands.shrink_to_fit();
        settled->commands = std::move(commands);
    }
    table.settled[r] = std::move(settled);
    table.runs[r].store(nullptr, std::memory_order_release);
    HitBlockParts::tFreeHere = true;
    delete run;
    HitBlockParts::tFreeHere = false;
}
