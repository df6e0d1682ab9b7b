/*
 * Lays managed lines out as display rows and cuts each row into coloured parts on demand.
 * breakDownLines takes managedLines over into mLines and counts the rows of each line; the queries
 * answer from that snapshot, so it has to run before them. A row is found by locate, which maps it
 * to a line and a piece, and makeRecord then cuts the asked-for window with the line's colour
 * queue. Line texts, queues and whole-row records share one cache, which is emptied when it is
 * full, when the layout changes or when a file is found changed.
 */
#include "results/LineManager.h"

#include "app/StringUtils.h"
#include "logfile/LineIndex.h"
#include "model/ColorizeActionTreeNode.h"
#include "platform/Disposal.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"
#include "platform/TextBuffers.h"

#include <algorithm>
#include <set>

namespace {

LineMetaData plainMeta(qint64 startIdx, qint64 endIdx)
{
    return LineMetaData(startIdx, endIdx);
}

// Offsets count from the current step, while the original positions are kept beside them. With the
// step at 10, a range 12 to 14 whose part starts at 12 gives 2 and 4. The end is the range's own,
// so it can lie past the part when a stronger range cuts the part short.
LineMetaData colourMeta(const ColourRange& range, qint64 partStart, qint64 stepStart)
{
    LineMetaData meta(partStart - stepStart, range.endIdx - stepStart);
    meta.origStartIdx = range.startIdx;
    meta.origEndIdx = range.endIdx;
    meta.cmds.append(range.cmd);
    return meta;
}

// The sweep over one window of a line: where ranges begin and end, which of them win each stretch,
// and the parts that follow.
class PartCutter
{
public:
    PartCutter(const QString& text, const ColourQueue& queue, LineBreakDown& out, qint64 rowStart)
        : mText(text), mQueue(queue), mOut(out), mRowStart(rowStart)
    {
    }

    // Sweeps the window from left to right and closes a part wherever the winning text colour or
    // background changes. With 12 characters, red text on 0 to 9 and blue text on 3 to 5, the
    // events fall at 0, 3, 6 and 10, and the parts are 0-3 red, 3-6 blue, 6-10 red and 10-12
    // plain.
    void cut(qint64 from, qint64 to)
    {
        mStepStart = from;
        // An empty window still gets one empty part, so its record is never without parts.
        if (to <= from) {
            appendPlain(from, from);
            return;
        }
        std::vector<Event> events;
        for (int k = 0; k < int(mQueue.size()); ++k) {
            const ColourRange& range = mQueue[size_t(k)];
            // A companion does not carry on into a later row. The test uses the row's start and
            // not the window's, so scrolling sideways within a row does not change its colours.
            if (range.companion && range.startIdx < mRowStart)
                continue;
            // An end before the start marks a range without characters. It becomes a single event,
            // and only if its position lies inside the window.
            if (range.endIdx < range.startIdx) {
                if (range.startIdx >= from && range.startIdx < to)
                    events.push_back({range.startIdx, Event::Empty, k});
                continue;
            }
            // Range ends are inclusive and window ends exclusive, hence the one added before
            // clipping.
            const qint64 lo = std::max(range.startIdx, from);
            const qint64 hi = std::min(range.endIdx + 1, to);
            if (lo >= hi)
                continue;
            events.push_back({lo, Event::Begin, k});
            events.push_back({hi, Event::End, k});
        }
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.pos != b.pos ? a.pos < b.pos : (a.kind != b.kind ? a.kind < b.kind : a.k < b.k);
        });

        qint64 segmentStart = from;
        int winnerText = -1;
        int winnerBack = -1;
        std::set<int> activeText;
        std::set<int> activeBack;
        size_t i = 0;
        while (i < events.size()) {
            const qint64 pos = events[i].pos;
            std::vector<int> empties;
            // All events at one position are taken in before the winners are compared, so a range
            // that ends where another begins makes one cut and no empty part between them.
            for (; i < events.size() && events[i].pos == pos; ++i) {
                const Event& event = events[i];
                std::set<int>& active = mQueue[size_t(event.k)].background ? activeBack : activeText;
                if (event.kind == Event::End)
                    active.erase(event.k);
                else if (event.kind == Event::Begin)
                    active.insert(event.k);
                else
                    empties.push_back(event.k);
            }
            // The highest queue index wins: the range that starts later, or the shorter of two
            // with the same start. Text and background are decided apart, so a text colour never
            // hides a background.
            const int nextText = activeText.empty() ? -1 : *activeText.rbegin();
            const int nextBack = activeBack.empty() ? -1 : *activeBack.rbegin();
            // A hidden range that begins or ends here changes nothing visible, so the part runs on
            // uncut.
            if (empties.empty() && nextText == winnerText && nextBack == winnerBack)
                continue;
            appendSegment(segmentStart, pos, winnerText, winnerBack);
            segmentStart = pos;
            if (!empties.empty())
                appendEmpty(pos, empties);
            winnerText = nextText;
            winnerBack = nextBack;
        }
        // The stretch after the last event is still open; it is empty, and skipped, when a range
        // reaches the window's end.
        appendSegment(segmentStart, to, winnerText, winnerBack);
    }

private:
    struct Event
    {
        enum Kind { End = 0, Empty = 1, Begin = 2 };
        qint64 pos;
        Kind kind;
        int k;
    };

    void appendPlain(qint64 from, qint64 to)
    {
        mOut.subLineTextPartsText.append(mText.mid(from, to - from));
        mOut.subLineTextPartsMeta.append(PartMetas{plainMeta(from, to - from)});
    }

    void appendSegment(qint64 from, qint64 to, int text, int back)
    {
        if (to <= from)
            return;
        // A plain part leaves the step where it is, so the offsets of the next coloured part count
        // the plain text in between.
        if (text < 0 && back < 0) {
            appendPlain(from, to);
            return;
        }
        mOut.subLineTextPartsText.append(mText.mid(from, to - from));
        mOut.subLineTextPartsMeta.append(metasOf(from, text, back));
        mStepStart = to;
    }

    // Adds a part with no text that still carries colours. Of several empty ranges at one
    // position, the highest index of each kind wins, as in the sweep.
    void appendEmpty(qint64 pos, const std::vector<int>& empties)
    {
        int text = -1;
        int back = -1;
        for (int k : empties) {
            int& winner = mQueue[size_t(k)].background ? back : text;
            winner = std::max(winner, k);
        }
        mOut.subLineTextPartsText.append(QString());
        mOut.subLineTextPartsMeta.append(metasOf(pos, text, back));
        mStepStart = pos;
    }

    // The winning ranges' metas, the weaker first, so a reader that applies them in order ends
    // with the colours of the stronger.
    PartMetas metasOf(qint64 partStart, int text, int back) const
    {
        // At least one of the two indexes must be valid. With text 2 and background 1 they are
        // swapped and the background comes first; with no text colour the swap moves the
        // background into the first place and leaves -1 in the second.
        int weaker = text;
        int stronger = back;
        if (weaker < 0 || (stronger >= 0 && stronger < weaker))
            std::swap(weaker, stronger);
        PartMetas metas;
        metas.append(colourMeta(mQueue[size_t(weaker)], partStart, mStepStart));
        if (stronger >= 0)
            metas.append(colourMeta(mQueue[size_t(stronger)], partStart, mStepStart));
        return metas;
    }

    const QString& mText;
    const ColourQueue& mQueue;
    LineBreakDown& mOut;
    const qint64 mRowStart;
    qint64 mStepStart = 0;
};

// The last position a colour of the queue touches (its start or its end), -1 without colours:
// a sub-line that starts after it is plain.
qint64 lastColouredPosition(const ColourQueue& queue)
{
    qint64 last = -1;
    // The start is compared too, because an empty range ends one position before it starts.
    for (const ColourRange& range : queue)
        last = std::max({last, range.startIdx, range.endIdx});
    return last;
}

} // namespace

void LineManager::addLineToBeManaged(std::shared_ptr<LineDescriptor> line)
{
    // Only the input list grows here; the line gets its rows when breakDownLines next runs.
    managedLines.append(std::move(line));
}

void LineManager::clearManagedLines()
{
    managedLines.clear();
}

// Collects the text and background commands of a line in order of strength, weakest first: by
// start, then longer before shorter. The stable sort keeps equal spans in command order, so the
// later command wins.
ColourQueue LineManager::colourQueue(const LineDescriptor& line)
{
    ColourQueue queue;
    for (const LineMetaData& span : line.metaData) {
        for (const CmdDescriptor& command : span.cmds) {
            const bool text =
                command.cmd.compare(ColorizeActionTreeNode::kForegroundText, Qt::CaseInsensitive) == 0;
            const bool back = !text && command.cmd.compare(ColorizeActionTreeNode::kBackgroundText,
                                                           Qt::CaseInsensitive) == 0;
            // Any end before the start is brought to one before it, the single form of an empty
            // range: a span from 5 to 2 becomes 5 to 4.
            if (text || back)
                queue.push_back(
                    ColourRange{span.startIdx, std::max(span.endIdx, span.startIdx - 1), command, back});
        }
    }
    std::stable_sort(queue.begin(), queue.end(), [](const ColourRange& a, const ColourRange& b) {
        return a.startIdx != b.startIdx ? a.startIdx < b.startIdx : a.endIdx > b.endIdx;
    });
    // The first range at a given start is the leading one; those that follow it at the same start
    // are its companions.
    for (size_t k = 1; k < queue.size(); ++k)
        queue[k].companion = queue[k].startIdx == queue[k - 1].startIdx;
    return queue;
}

void LineManager::breakDownSubLine(const QString& text, qint64 start, qint64 end, const ColourQueue& queue,
                                   LineBreakDown& subLine, qint64 rowStart)
{
    const qint64 length = text.size();
    // The start is clamped first because it is the lower bound for the end. A negative rowStart
    // means that the window begins its own row.
    start = std::clamp<qint64>(start, 0, length);
    end = std::clamp<qint64>(end, start, length);
    PartCutter(text, queue, subLine, rowStart < 0 ? start : rowStart).cut(start, end);
}

bool LineManager::layoutIsCurrent() const
{
    // A width below 1 counts as no wrapping. While wrapping is off, a change of width alone keeps
    // the layout.
    const bool wantWrap = wrappedEnabled && wrappedMaxLineWidth >= 1;
    if (!mLaidOut || !mLines.sharesWith(managedLines) || wantWrap != wraps())
        return false;
    return !wantWrap || mWidth == wrappedMaxLineWidth;
}

void LineManager::breakDownLines()
{
    // The same lines under the same settings keep their rows and the parts already made.
    if (layoutIsCurrent())
        return;
    mLaidOut = true;
    dropCache();
    // Noted before the lines are walked, so that a change found during the walk still counts as
    // new and empties the cache later.
    mChangesSeen = LineIndex::changesFound();
    mLines = managedLines;
    mWrap = wrappedEnabled;
    mWidth = wrappedMaxLineWidth;
    mPieces.clear();
    mBlockFirst.clear();
    mCheckpoints.clear();
    const qint64 count = mLines.size();
    // One row per line is the starting point. It stays, with mPieces empty, when wrapping is off
    // or no line is too long, and the lookups then treat row and line numbers as equal.
    mTotalSubLines = count;
    if (!wraps() || count == 0)
        return;

    // Workers write here without a lock, which relies on the walk giving each line to one worker
    // only.
    std::vector<quint32> pieces(size_t(count), 1);
    const qint64 width = mWidth;
    std::atomic<bool> anyWrapped{false};
    // Each worker keeps the breaks of its own very long lines; they are merged afterwards.
    std::vector<std::vector<std::pair<qint64, std::vector<qint64>>>> found(size_t(scanWorkers()) + 1);
    const auto countRows = [&](qint64 begin, qint64 end, ManagedLines::Reader& lines, int worker) {
        bool wrapped = false;
        // Reused for every line, so a wrapped line costs no allocation unless it is very long.
        thread_local std::vector<qint64> breaks;
        const auto rowsOf = [&](qint64 i, auto text) {
            wrapped = true;
            breaks.clear();
            qint64 n = 0;
            qsizetype pos = 0;
            for (;;) {
                // Keeps the start of every kStride-th piece, beginning with piece 0, so that entry
                // j is where piece j * kStride starts.
                if (n % kStride == 0)
                    breaks.push_back(pos);
                const qsizetype next = StringUtils::wrappedPieceEnd(text, pos, width);
                ++n;
                if (next >= text.size())
                    break;
                pos = next;
            }
            // A count too large for 32 bits is held at the maximum instead of wrapping round to a
            // small number.
            pieces[size_t(i)] = quint32(std::min<qint64>(n, std::numeric_limits<quint32>::max()));
            if (n > kStride)
                found[size_t(worker)].emplace_back(i, breaks);
        };
        for (qint64 i = begin; i < end; ++i) {
            // A line read from the file is wrapped on its bytes: a line has no more characters than
            // bytes, and ASCII has one for each, so most lines are never made characters here.
            SourceBytes source;
            if (lines.bytes(i, source)) {
                if (source.length <= width)
                    continue;
                if (TextBuffers::isAscii(source.data, source.length)) {
                    rowsOf(i, QLatin1StringView(source.data, source.length));
                    continue;
                }
            }
            const QString& text = lines.text(i);
            if (text.size() > width)
                rowsOf(i, QStringView(text));
        }
        if (wrapped)
            anyWrapped = true;
    };
    mLines.parallelWalk(countRows);
    if (!anyWrapped)
        return;
    for (auto& list : found)
        for (auto& [line, breaks] : list)
            mCheckpoints.emplace(line, std::move(breaks));
    mPieces = std::move(pieces);
    // Running totals per block spare a lookup from adding up all lines before it. With blocks of 4
    // lines and row counts 1, 3, 1, 2, 1 the totals are 0, 7 and 8; the last entry is the total of
    // all rows.
    const qint64 blocks = (count + kBlock - 1) / kBlock;
    mBlockFirst.resize(size_t(blocks) + 1);
    qint64 total = 0;
    for (qint64 b = 0; b < blocks; ++b) {
        mBlockFirst[size_t(b)] = total;
        const qint64 last = std::min(count, (b + 1) * kBlock);
        for (qint64 i = b * kBlock; i < last; ++i)
            total += mPieces[size_t(i)];
    }
    mBlockFirst[size_t(blocks)] = total;
    mTotalSubLines = total;
}

// Finds the line, the piece within it and the piece's range in the text. Throws for a row outside
// the layout, where lineOfSubLine alone would clamp it.
LineManager::Piece LineManager::locate(qint64 subLine) const
{
    if (subLine < 0 || subLine >= mTotalSubLines)
        throw OutOfBoundsException(
            QStringLiteral("Sub-line %1 does not exist (%2 sub-lines)").arg(subLine).arg(mTotalSubLines));
    Piece at;
    at.line = lineOfSubLine(subLine);
    at.piece = subLine - firstSubLineOfLine(at.line);
    const QString text = cached(at.line).line->lineText;
    at.start = pieceStart(at.line, text, at.piece);
    at.end = wraps() ? StringUtils::wrappedPieceEnd(text, at.start, mWidth) : text.size();
    return at;
}

qint64 LineManager::pieceStart(qint64 line, const QString& text, qint64 piece) const
{
    if (piece <= 0 || !wraps())
        return 0;
    qint64 pos = 0;
    qint64 walked = 0;
    // Starts from the nearest checkpoint at or before the piece. With a stride of 100, piece 250
    // starts at entry 2, which is piece 200, and walks 50 pieces instead of 250.
    if (const auto known = mCheckpoints.find(line); known != mCheckpoints.end()) {
        const qint64 index = std::min<qint64>(piece / kStride, qint64(known->second.size()) - 1);
        pos = known->second[size_t(index)];
        walked = index * kStride;
    }
    // The text may have changed since the layout: never walk past its end.
    while (walked < piece && pos < text.size()) {
        pos = StringUtils::wrappedPieceEnd(text, pos, mWidth);
        ++walked;
    }
    return std::min<qint64>(pos, text.size());
}

void LineManager::dropCache() const
{
    if (mCache.isEmpty())
        return;
    // Thousands of lines with their rows take milliseconds to let go of: no frame waits for it.
    Disposal::deleteLater<QHash<qint64, CachedLine>>(new QHash<qint64, CachedLine>(std::move(mCache)));
    mCache = {};
}

// The reference holds only until the cache next takes in a line or is dropped, so it must not be
// kept across another call for a different line.
LineManager::CachedLine& LineManager::cached(qint64 line) const
{
    auto found = mCache.find(line);
    if (found != mCache.end())
        return *found;
    if (mCache.size() >= kCacheLines)
        dropCache();
    CachedLine entry;
    entry.line = mLines.lineAt(line);
    entry.queue = colourQueue(*entry.line);
    return *mCache.insert(line, std::move(entry));
}

LineBreakDownPtr LineManager::makeRecord(const Piece& at, qint64 from, qint64 to) const
{
    const qint64 length = at.end - at.start;
    from = std::clamp<qint64>(from, 0, length);
    to = std::clamp<qint64>(to, from, length);
    // Settled before the edges are moved. Only whole rows are looked up in the cache and stored
    // there, since a window's record depends on where it was cut.
    const bool whole = from == 0 && to == length;
    CachedLine& entry = cached(at.line);
    const std::shared_ptr<LineDescriptor> line = entry.line;
    const QString& text = line->lineText;
    // A window edge inside a character of two units (an emoji) would draw half of it, a mark that
    // is not in the line: the window leaves out a character it starts in and takes whole one it
    // ends in.
    const auto splitsPair = [&text, &at](qint64 edge) {
        const qint64 pos = at.start + edge;
        return pos > 0 && pos < text.size() && text.at(pos).isLowSurrogate() &&
               text.at(pos - 1).isHighSurrogate();
    };
    if (from < length && splitsPair(from))
        ++from;
    if (to < length && splitsPair(to))
        ++to;
    to = std::max(to, from);
    if (whole) {
        for (const auto& [piece, known] : entry.records)
            if (piece == at.piece)
                return known;
    }
    auto record = std::make_shared<LineBreakDown>();
    record->lineNum = line->lineNumber;
    record->originalLineDesc = line;
    record->subLineNum = at.piece;
    record->subLineStartIdx = at.start + from;
    record->subLineEndIdx = at.start + to;
    // A row that is the entire line shares the line's string; anything less is copied out.
    record->subLineText =
        (from == 0 && at.start == 0 && to == text.size()) ? text : text.mid(at.start + from, to - from);
    // A sub-line after the last colour of its line is one plain part, whatever lies before it.
    if (lastColouredPosition(entry.queue) < at.start) {
        record->subLineTextPartsText.append(record->subLineText);
        record->subLineTextPartsMeta.append(
            PartMetas{plainMeta(record->subLineStartIdx, record->subLineEndIdx)});
    } else {
        breakDownSubLine(text, record->subLineStartIdx, record->subLineEndIdx, entry.queue, *record,
                         at.start);
    }
    if (whole) {
        // A line of very many rows keeps only the last few shown.
        if (entry.records.size() >= kCachedRowsPerLine)
            entry.records.clear();
        entry.records.emplace_back(at.piece, record);
    }
    return record;
}

// Tells whether a change was found since the last look, and drops the cached lines if so. Row
// counts stay as they were laid out, which is why pieceStart has to cope with a shorter text.
bool LineManager::forgetChangedLines() const
{
    const quint64 found = LineIndex::changesFound();
    if (found == mChangesSeen)
        return false;
    mChangesSeen = found;
    dropCache();
    return true;
}

// Fills the cache with the lines of the given rows, so that making their records afterwards needs
// no separate read for each line. Row numbers outside the layout are clamped.
void LineManager::readRows(qint64 first, qint64 last) const
{
    // The lines shown lately were read before a file was found changed: they may hold its text as
    // it was, where a read now gives the message of the change.
    forgetChangedLines();
    if (mTotalSubLines == 0 || last < first)
        return;
    const qint64 from = lineOfSubLine(first);
    const qint64 to = lineOfSubLine(last);
    // A change these reads find is read again in the lines the frame had from before.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<qint64> wanted;
        for (qint64 line = from; line <= to; ++line)
            if (!mCache.contains(line))
                wanted.push_back(line);
        if (wanted.empty())
            return;
        // Emptied first, if it must be, so that no line read here is let go of before it is shown.
        if (mCache.size() + qsizetype(wanted.size()) > kCacheLines)
            dropCache();
        ManagedLines::Reader reader(mLines);
        // Each read is taken in before the next, which takes the place of its bytes.
        for (size_t k = 0; k < wanted.size();) {
            const qsizetype taken = reader.readAhead(wanted.data() + k, qsizetype(wanted.size() - k));
            // Moves on by at least one line even if the read took none; that line is then fetched
            // by cached alone, and the loop cannot stall.
            const size_t end = k + size_t(std::max<qsizetype>(taken, 1));
            for (; k < end; ++k)
                cached(wanted[k]);
        }
        // If a change was found, the cache has just been emptied and the second pass reads the
        // lines again. There is no third, so a file that keeps changing cannot hold the caller
        // here.
        if (!forgetChangedLines())
            return;
    }
}

// The window's edges count from the start of the row, not of the line, and are clamped to the row.
LineBreakDownPtr LineManager::visibleSubLine(qint64 subLine, qint64 from, qint64 to) const
{
    return makeRecord(locate(subLine), from, to);
}

QList<LineBreakDownPtr> LineManager::getLineBreakdowns(qint64 first, qint64 last) const
{
    QList<LineBreakDownPtr> result;
    // A reversed range gives an empty list before the bounds are checked; otherwise both ends are
    // inclusive and must exist.
    if (last < first)
        return result;
    if (first < 0 || last >= mTotalSubLines)
        throw OutOfBoundsException(QStringLiteral("Sub-lines %1 to %2 do not exist (%3 sub-lines)")
                                       .arg(first)
                                       .arg(last)
                                       .arg(mTotalSubLines));
    result.reserve(last - first + 1);
    for (qint64 i = first; i <= last; ++i) {
        const Piece at = locate(i);
        result.append(makeRecord(at, 0, at.end - at.start));
    }
    return result;
}

QString LineManager::findMaxLengthLine() const
{
    qint64 bestLine = -1;
    qint64 bestStart = 0;
    qint64 bestLength = 0;
    ManagedLines::Reader lines(mLines);
    for (qint64 i = 0; i < mLines.size(); ++i) {
        const QString& text = lines.text(i);
        // No piece is longer than its line, so a line no longer than the best so far needs no
        // wrapping. On a tie the earlier one stays.
        if (text.size() <= bestLength)
            continue;
        if (!wraps() || text.size() <= mWidth) {
            bestLine = i;
            bestStart = 0;
            bestLength = text.size();
            continue;
        }
        for (qsizetype pos = 0; pos < text.size();) {
            const qsizetype next = StringUtils::wrappedPieceEnd(text, pos, mWidth);
            if (next - pos > bestLength) {
                bestLine = i;
                bestStart = pos;
                bestLength = next - pos;
            }
            pos = next;
        }
    }
    // Only the position was remembered during the walk, so the text is fetched once more here.
    // With no lines, or only empty ones, the result is empty.
    return bestLine < 0 ? QString() : mLines.text(bestLine).mid(bestStart, bestLength);
}

qint64 LineManager::getMaxEntryLineNumWidth() const
{
    // Reads managedLines and not the snapshot, so it counts lines not laid out yet. It takes the
    // last line's number to be the widest.
    if (managedLines.isEmpty())
        return kNoLinesNumberWidth;
    return QString::number(managedLines.lineNumber(managedLines.size() - 1)).size();
}

qint64 LineManager::lineOfSubLine(qint64 subLine) const
{
    if (mTotalSubLines == 0)
        return -1;
    subLine = std::clamp<qint64>(subLine, 0, mTotalSubLines - 1);
    if (mPieces.empty())
        return subLine;
    const auto after = std::upper_bound(mBlockFirst.begin(), mBlockFirst.end() - 1, subLine);
    const qint64 block = std::max<qint64>(0, (after - mBlockFirst.begin()) - 1);
    qint64 line = block * kBlock;
    qint64 first = mBlockFirst[size_t(block)];
    while (first + piecesOf(line) <= subLine) {
        first += piecesOf(line);
        ++line;
    }
    return line;
}

qint64 LineManager::firstSubLineOfLine(qint64 line) const
{
    if (mTotalSubLines == 0)
        return -1;
    line = std::clamp<qint64>(line, 0, mLines.size() - 1);
    if (mPieces.empty())
        return line;
    const qint64 block = line / kBlock;
    qint64 first = mBlockFirst[size_t(block)];
    for (qint64 i = block * kBlock; i < line; ++i)
        first += piecesOf(i);
    return first;
}

qint64 LineManager::subLinesOfLine(qint64 line) const
{
    // A line outside the layout counts as one row instead of throwing.
    if (line < 0 || line >= mLines.size())
        return 1;
    return piecesOf(line);
}

qint64 LineManager::layoutBytes() const
{
    // Counts reserved capacity, not just used entries. The map's own bookkeeping is left out, so
    // the sum is an estimate.
    qint64 bytes = qint64(mPieces.capacity() * sizeof(quint32) + mBlockFirst.capacity() * sizeof(qint64));
    for (const auto& [line, breaks] : mCheckpoints)
        bytes += qint64(sizeof(line) + breaks.capacity() * sizeof(qint64));
    return bytes;
}
