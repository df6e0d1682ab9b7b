#include "run/MappingPass.h"

#include "actions/MacroActionTreeNode.h"
#include "logfile/HitBlock.h"
#include "logfile/LineDescriptor.h"
#include "logfile/searchStats.h"
#include "model/RegexDescriptor.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"
#include "platform/TextBuffersPrivate.h"
#include "vars/VariableTable.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// What a handler that reads no matched text is given in its place.
const QString kNotRead;

// The keywords of a run's commands are mostly one text each, shared by all its commands.
bool sameKeyword(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true;
    return std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// Whether two texts of one length hold the same characters; a command that hands its text on
// mostly hands on the very buffer.
bool sameChars(const QString& a, const QString& b)
{
    return a.constData() == b.constData() ||
           std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}

bool hasCommand(const LineMetaData& span, QLatin1String keyword)
{
    // Most commands are of other keywords, and mostly of another length: those are passed over at once.
    for (const CmdDescriptor& command : span.cmds)
        if (command.cmd.size() == keyword.size() &&
            QStringView(command.cmd).compare(keyword, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The cut of a span: its positions clamped to the text, so that the text before the span, the
// span's text and the text after it always give the whole line back, even for a span that an
// earlier edit moved partly or wholly off the line.
struct Cut
{
    qsizetype start;
    qsizetype length;
};

Cut cut(qint64 startIdx, qint64 endIdx, qsizetype textLength)
{
    const qint64 start = std::clamp<qint64>(startIdx, 0, textLength);
    const qint64 end = std::clamp<qint64>(endIdx, start - 1, qint64(textLength) - 1);
    return {qsizetype(start), qsizetype(end - start + 1)};
}

} // namespace

MappingPass::MappingPass(const ActionTreeNode::List& handlers, VariableTable* variables,
                         const std::atomic<qint64>* killFlag)
    : mHandlers(handlers), mVariables(variables), mKillFlag(killFlag)
{
}

bool MappingPass::metaHasColorCmds(const LineMetaData& span)
{
    // Asked of every span a settled run could keep: one look at each command, for both keywords.
    const QLatin1String foreground("F-Color");
    const QLatin1String background("B-Color");
    for (const CmdDescriptor& command : span.cmds)
        if (command.cmd.size() == foreground.size() &&
            (QStringView(command.cmd).compare(foreground, Qt::CaseInsensitive) == 0 ||
             QStringView(command.cmd).compare(background, Qt::CaseInsensitive) == 0))
            return true;
    return false;
}

bool MappingPass::metaHasIgnoreErrors(const LineMetaData& span)
{
    return hasCommand(span, QLatin1String("ignore"));
}

bool MappingPass::isSafeInParallel(const ActionTreeNode& mappingRoot, const MacroTable* macros)
{
    const int use = MacroActionTreeNode::variableUseOfTree(mappingRoot, macros);
    return !((use & ActionTreeNode::ReadsVariables) && (use & ActionTreeNode::WritesVariables));
}

QString MappingPass::mappingErrorLine(const QString& message, const QString& keyword, const QString& spanText,
                                      qint64 startIdx, qint64 endIdx, const QString& lineText)
{
    return kErrorPrefix + message + QStringLiteral("> CMD: ") + keyword + QStringLiteral(" Match: ") +
           spanText + QStringLiteral(" String<") + QString::number(startIdx) + QStringLiteral(":") +
           QString::number(endIdx) + QStringLiteral(">") + QStringLiteral(" :: ") + lineText;
}

void MappingPass::orderSpans(LineDescriptor& line)
{
    auto& spans = line.metaData;
    static_assert(QTypeInfo<LineMetaData>::isRelocatable, "spans are moved as bytes");
    // Spans mostly arrive in order; an insertion sort is stable and places a straggler in a few
    // steps from the back. A span holds no pointer into itself, so the spans move as bytes.
    LineMetaData* const items = spans.data();
    const qsizetype count = spans.size();
    for (qsizetype i = 1; i < count; ++i) {
        const qint32 start = items[i].startIdx;
        if (items[i - 1].startIdx <= start)
            continue;
        // Each span that starts later moves up one place as its bytes, and the straggler goes in
        // where the last of them stood: a few spans, so no call to move them.
        struct Bytes
        {
            unsigned char b[sizeof(LineMetaData)];
        };
        auto* const raw = reinterpret_cast<Bytes*>(static_cast<void*>(items));
        const Bytes moving = raw[i];
        qsizetype at = i;
        while (at > 0 && items[at - 1].startIdx > start) {
            raw[at] = raw[at - 1];
            --at;
        }
        raw[at] = moving;
    }
}

const QString& MappingPass::MatchedText::text()
{
    if (!mText) {
        // The line as it was, at the span's recorded positions (a span made without them is read
        // at its present ones).
        const bool recorded = mOnFirstCharacter || mSpan->origStartIdx != 0 || mSpan->origEndIdx != 0;
        const Cut before = recorded ? cut(mSpan->origStartIdx, mSpan->origEndIdx, mLine->size())
                                    : cut(mSpan->startIdx, mSpan->endIdx, mLine->size());
        thread_local QString buffer;
        TextBuffers::assign(buffer, QStringView(mLine->constData() + before.start, before.length));
        mText = &buffer;
    }
    return *mText;
}

bool MappingPass::offer(const CmdDescriptor& command, const QString& value, QString& output,
                        MatchedText& original)
{
    // A run's commands mostly hold their node's one keyword text: its buffer finds its taker at once.
    // Buffers lie a multiple of 16 apart: the product spreads them over the slots.
    const quint64 mixed = quint64(quintptr(command.cmd.constData())) * 0x9E3779B97F4A7C15ULL;
    Slot& slot = mSlots[mixed >> (64 - kSlotBits)];
    const Known* taker = nullptr;
    if (slot.keyword == command.cmd.constData() && slot.size == command.cmd.size()) {
        taker = &mKnown[slot.known];
    } else {
        for (const Known& known : mKnown)
            if (sameKeyword(known.keyword, command.cmd)) {
                taker = &known;
                break;
            }
        // Only a buffer that the list holds can stand for its keyword: another could be freed and
        // reused for a different one.
        if (taker && taker->keyword.constData() == command.cmd.constData())
            slot = {taker->keyword.constData(), taker->keyword.size(), qsizetype(taker - mKnown.data())};
    }
    if (taker && mHandlers[taker->handler]->handleCmd(command, value, output, mVariables,
                                                      taker->readsMatchedText ? original.text() : kNotRead))
        return true;
    for (qsizetype i = 0; i < mHandlers.size(); ++i) {
        const ActionTreeNode::Ptr& handler = mHandlers[i];
        if (!handler)
            throw NilObjectException(QStringLiteral("Command handler %1 is missing").arg(i));
        if (handler->handleCmd(command, value, output, mVariables, original.text())) {
            if (mKnown.size() < kKnownLimit)
                mKnown.append({command.cmd, i, handler->readsMatchedText()});
            return true;
        }
    }
    return false;
}

void MappingPass::mapLine(LineDescriptor& line, QStringList& errors)
{
    auto& spans = line.metaData;
    if (spans.isEmpty())
        return;
    // A line read back as the message of a file changed since it was indexed has none of the
    // text its spans were recorded on: an edit there would read as the line's data.
    if (HitBlock::isMessage(line.lineText)) {
        spans.clear();
        return;
    }
    orderSpans(line);
    // Per thread, used again for every line: the output of a span's commands, a span's text, the
    // line being changed (from its first change on), and the buffers the changed lines are kept in.
    // A span that covers the whole line is handed the line itself. A handler that keeps the text it
    // was given shares that buffer; the next write to it then leaves the kept copy alone.
    thread_local QString output;
    thread_local QString spanBuffer;
    thread_local QString working;
    thread_local TextBuffers::Arena kept;
    // The line as it was before its first command.
    const QString& unchanged = line.lineText;
    // A group recorded on the first character has the recorded positions 0..0 of a span made without
    // them, and an earlier span of its start may move its end: it is known by where it stood before
    // the first command.
    // Handlers see texts only, so the spans stay where they are while the line is mapped.
    LineMetaData* const items = spans.data();
    const qsizetype count = spans.size();
    QVarLengthArray<qsizetype, 4> onFirstCharacter;
    for (qsizetype k = 0; k < count && items[k].startIdx <= 0; ++k)
        if (items[k].startIdx == 0 && items[k].endIdx == 0 && items[k].origStartIdx == 0 &&
            items[k].origEndIdx == 0)
            onFirstCharacter.append(k);
    bool changed = false;
    for (qsizetype k = 0; k < count; ++k) {
        LineMetaData& span = items[k];
        if (span.cmds.isEmpty())
            continue;
        QString& text = changed ? working : line.lineText;
        const qsizetype textLength = text.size();
        const qint64 s = span.startIdx;
        const qint64 e = span.endIdx;
        const Cut here = cut(s, e, textLength);
        const bool whole = here.start == 0 && here.length == textLength;
        if (!whole) {
            TextBuffers::setLength(spanBuffer, here.length);
            // Now the buffer's own: written without asking again.
            ActionTreeNode::copyChars(QStringView(text).mid(here.start, here.length),
                                      reinterpret_cast<QChar*>(spanBuffer.data_ptr().data()));
        }
        const QString& spanText = whole ? text : spanBuffer;
        MatchedText original(unchanged, span, onFirstCharacter.contains(k));
        if (!output.isEmpty()) {
            if (output.isDetached())
                TextBuffers::setLength(output, 0);
            else
                output = QString();
        }

        // Each command is given the span's text; the last one's output replaces it.
        for (const CmdDescriptor& command : span.cmds) {
            bool accepted = false;
            try {
                accepted = offer(command, spanText, output, original);
            } catch (const RuntimeException& failure) {
                // A script stopped because the whole run ends goes with the run, untold. One that
                // a Cancel stopped is told on its line like any failure: the line is not mapped.
                if (dynamic_cast<const CancelledException*>(&failure) && mKillFlag &&
                    mKillFlag->load(std::memory_order_relaxed) == 1) {
                    ActionTreeNode::writeOutput(output, spanText);
                    break;
                }
                // A failure on every hit of a large log would otherwise keep a copy of every line.
                errors.append(mFailures < kQuotedErrors
                                  ? mappingErrorLine(failure.message(), command.cmd, spanText, span.startIdx,
                                                     span.endIdx, text)
                                  : kErrorsNotQuoted);
                ++mFailures;
                ActionTreeNode::writeOutput(output, spanText);
                break;
            }
            if (!accepted)
                ActionTreeNode::writeOutput(output, spanText);
        }

        const qsizetype newLength = output.size();
        const qint64 delta = qint64(newLength) - here.length;
        if (delta == 0 && sameChars(output, spanText))
            continue;
        if (delta > 0 && qint64(textLength) + delta > LineMetaData::kMaxPosition) {
            // Spans could not tell where such a line's characters are. The line is not quoted.
            errors.append(mFailures < kQuotedErrors
                              ? mappingErrorLine(kLineTooLongMessage, span.cmds.last().cmd, QString(),
                                                 span.startIdx, span.endIdx, QString())
                              : kErrorsNotQuoted);
            ++mFailures;
            continue;
        }
        if (whole) {
            // The output is the whole new line: it becomes the working buffer as it stands, and the
            // old buffer takes the next output. The line keeps its text until the last span is done.
            working.swap(output);
            changed = true;
        } else {
            // The first change copies the line into the working buffer.
            if (!changed) {
                TextBuffers::setLength(working, textLength);
                std::memcpy(working.data_ptr().data(), line.lineText.constData(),
                            size_t(textLength) * sizeof(QChar));
                changed = true;
            }
            const qsizetype oldSize = working.size();
            // Longer first, shorter only after the move: the terminating zero goes at the end.
            if (delta > 0)
                TextBuffers::setLength(working, oldSize + delta);
            // The working text may share the buffer of an output it took over.
            QChar* chars = working.data();
            if (delta != 0)
                std::memmove(chars + here.start + newLength, chars + here.start + here.length,
                             size_t(oldSize - here.start - here.length) * sizeof(QChar));
            ActionTreeNode::copyChars(output, chars + here.start);
            if (delta < 0)
                TextBuffers::setLength(working, oldSize + delta);
        }
        if (delta == 0)
            continue;

        span.endIdx = qint32(s + newLength - 1);
        // Earlier spans of the same start, and earlier spans that enclose this one, keep covering
        // the same text: they grow or shrink with it. An empty span encloses nothing: its text goes
        // in before position s, which an earlier span must cover to take it.
        const qint64 last = std::max(e, s);
        const auto step = qint32(delta);
        for (qsizetype p = k - 1; p >= 0; --p) {
            LineMetaData& earlier = items[p];
            if (earlier.startIdx == s || (earlier.startIdx < s && earlier.endIdx >= last))
                earlier.endIdx += step;
        }
        // Later spans of the same start cover the new text; every other later span moves.
        for (qsizetype q = k + 1; q < count; ++q) {
            LineMetaData& later = items[q];
            if (later.startIdx == s) {
                later.endIdx = qint32(s + newLength - 1);
            } else {
                later.startIdx += step;
                later.endIdx += step;
            }
        }
    }
    if (changed)
        line.lineText = kept.keep(working);
}

QStringList MappingPass::processMappings(SearchResults& results, searchStats& stats)
{
    Q_UNUSED(stats);
    QStringList errors;
    mStopped = false;
    // A const view: indexing a shared list through a non-const one would copy it.
    const SearchResults& hits = results;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (mKillFlag && mKillFlag->load(std::memory_order_relaxed) == 1) {
            mStopped = true;
            break;
        }
        const auto& hit = hits[i];
        if (!hit)
            throw NilObjectException(QStringLiteral("Result %1 of the mapping pass is missing").arg(i));
        if (hit->lineDesc)
            mapLine(*hit->lineDesc, errors);
    }
    return errors;
}

QStringList MappingPass::processMappings(SearchResults& results, searchStats& stats, int workers)
{
    const SearchResults& hits = results;
    constexpr qsizetype kPiece = 2048;
    const bool anyMissing = std::any_of(hits.cbegin(), hits.cend(), [](const auto& hit) { return !hit; });
    if (workers < 2 || hits.size() < 4 * kPiece || anyMissing)
        return processMappings(results, stats);
    mStopped = false;
    // Small pieces taken in turn keep every thread busy to the end on a loaded machine.
    const qsizetype pieces = (hits.size() + kPiece - 1) / kPiece;
    std::vector<QStringList> pieceErrors(static_cast<size_t>(pieces));
    std::atomic<qsizetype> next{0};
    std::atomic<bool> stopped{false};
    // Variables written by several threads keep the value of the last line, as in order.
    const quint64 orderedPass = VariableTable::beginOrderedPass();
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        MappingPass own(mHandlers, mVariables, mKillFlag);
        std::optional<VariableTable::OrderedWriter> writer;
        if (mVariables)
            writer.emplace(*mVariables, orderedPass);
        HitList::Cursor cursor(hits);
        for (qsizetype piece = next++; piece < pieces; piece = next++) {
            QStringList& errors = pieceErrors[static_cast<size_t>(piece)];
            const qsizetype end = std::min(hits.size(), (piece + 1) * kPiece);
            for (qsizetype i = piece * kPiece; i < end; ++i) {
                if (mKillFlag && mKillFlag->load(std::memory_order_relaxed) == 1) {
                    stopped = true;
                    return;
                }
                // The record without a reference of its own: a count per hit would be an atomic step.
                if (SearchDescriptor* hit = cursor.record(i); hit->lineDesc) {
                    if (writer)
                        writer->setLine(i);
                    own.mapLine(*hit->lineDesc, errors);
                }
            }
        }
    });
    mStopped = stopped;
    QStringList errors;
    for (QStringList& part : pieceErrors)
        errors += part;
    return errors;
}

// Maps the hits a recording walk has just recorded, on the walk's own threads.
class MappingPass::Follower : public RecordingFollower
{
public:
    Follower(const MappingPass& pass, const SearchResults& hits)
        : mPass(pass), mHits(hits), mOrderedPass(VariableTable::beginOrderedPass())
    {
    }

    std::unique_ptr<Worker> startWorker() override { return std::make_unique<Mapper>(*this); }
    bool stopped() const { return mStopped.load(std::memory_order_relaxed); }

private:
    class Mapper : public Worker
    {
    public:
        explicit Mapper(Follower& owner)
            : mOwner(owner), mOwn(owner.mPass.mHandlers, owner.mPass.mVariables, owner.mPass.mKillFlag)
        {
            if (owner.mPass.mVariables)
                mWriter.emplace(*owner.mPass.mVariables, owner.mOrderedPass);
        }

        void follow(qsizetype begin, qsizetype end, QStringList& errors) override
        {
            const std::atomic<qint64>* kill = mOwner.mPass.mKillFlag;
            HitList::Cursor cursor(mOwner.mHits);
            for (qsizetype i = begin; i < end; ++i) {
                if (kill && kill->load(std::memory_order_relaxed) == 1) {
                    mOwner.mStopped.store(true, std::memory_order_relaxed);
                    return;
                }
                SearchDescriptor* hit = cursor.record(i);
                if (!hit || !hit->lineDesc)
                    continue;
                if (mWriter)
                    mWriter->setLine(i);
                mOwn.mapLine(*hit->lineDesc, errors);
            }
            // These hits are done with: their run keeps only what the mapping made of them.
            mOwner.mHits.settle(begin, end, &MappingPass::metaHasColorCmds);
        }

    private:
        Follower& mOwner;
        MappingPass mOwn;
        std::optional<VariableTable::OrderedWriter> mWriter;
    };

    const MappingPass& mPass;
    const SearchResults& mHits;
    const quint64 mOrderedPass;
    std::atomic<bool> mStopped{false};
};

bool MappingPass::mapsAsItRecords(const RegexDescriptor& search, bool linesApart)
{
    return linesApart && search.recordsFollowed();
}

MappingPass::Outcome MappingPass::recordAndMap(RegexDescriptor& search, searchStats& stats, int workers,
                                               bool linesApart, const std::function<void()>& mappingBegins)
{
    Outcome outcome;
    mStopped = false;
    const auto killed = [this] { return mKillFlag && mKillFlag->load(std::memory_order_relaxed) == 1; };
    const auto mapAfterwards = [&] {
        if (killed())
            return;
        if (mappingBegins)
            mappingBegins();
        outcome.mappingErrors = processMappings(search.getResults(), stats, workers);
        if (!mStopped)
            search.getResults().settle(0, search.getResults().size(), &MappingPass::metaHasColorCmds);
    };
    if (!mapsAsItRecords(search, linesApart)) {
        outcome.recordingErrors = search.applyActionsToResults(stats, mKillFlag);
        mapAfterwards();
        return outcome;
    }
    Follower follower(*this, search.getResults());
    RegexDescriptor::FollowedRecording recorded = search.applyActionsToResults(stats, mKillFlag, follower);
    outcome.recordingErrors = std::move(recorded.errors);
    outcome.mappingErrors = std::move(recorded.followerErrors);
    mStopped = follower.stopped() || killed();
    // The walk counts as the recording; what is left of the mapping is its error lines.
    if (mappingBegins && !killed())
        mappingBegins();
    return outcome;
}
