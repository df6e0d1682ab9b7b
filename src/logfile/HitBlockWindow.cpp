#include "logfile/HitBlock.h"

#include "logfile/HitBlockRuns.h"
#include "logfile/LineIndex.h"
#include "platform/Cpu.h"
#include "platform/MappedFile.h"
#include "platform/TextBuffers.h"
#include "platform/TextBuffersPrivate.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

// The per-thread window over the file that hits' bytes are read through (copied, or where the file
// is mapped during a walk of MappedReads), and the texts and bytes of hits read without a record.

namespace {

constexpr qint64 kWindow = 256 << 10;
// A read of the file costs about as much as copying ten kilobytes more: a walk whose lines lie
// further apart than this is served cheaper by small reads, so a window that served few lines for
// its size is followed by a smaller one.
constexpr qint64 kBytesPerLineServed = 16 << 10;
constexpr qint64 kSmallWindow = 4 << 10;

// Lines read ahead together lie no further apart than this: a gap costs less to read than a read
// of its own does.
constexpr qint64 kReadAheadGap = 16 << 10;

// A stretch of a mapping taken as one window: the file's state is asked once per stretch.
constexpr qint64 kMappedWindow = 1 << 20;

// Moved by HitBlock::forgetReads: a window filled before holds bytes older than the readers since.
std::atomic<quint64> gReadsFrom{0};

// The bytes of recent hits on this thread: records made one after another mostly lie close
// together in the file, so one read serves many of them. A walk that skips most lines reads less
// at a time.
struct ReadWindow
{
    const LineIndex* source = nullptr;
    quint64 sourceId = 0;
    qint64 begin = 0;
    qint64 size = 0;
    qint64 served = 0;
    // Which read of the file on this thread filled it (HitBlockParts::tReads), and when (gReadsFrom).
    quint64 read = 0;
    quint64 readsFrom = 0;
    // What the window holds: bytes' own, or a stretch of the file's mapping.
    const char* data = nullptr;
    const MappedFile* mapping = nullptr;
    std::vector<char> bytes;
};

thread_local ReadWindow tWindow;
thread_local int tMappedReads = 0;

// While this thread walks, the pages its walk maps stay mapped (MappedFile::releaseSoon).
thread_local std::optional<MappedFile::Walk> tWalk;

} // namespace

HitBlock::MappedReads::MappedReads()
{
    if (tMappedReads++ == 0)
        tWalk.emplace();
}

HitBlock::MappedReads::~MappedReads()
{
    // Reads after the walk copy again, as before it.
    if (--tMappedReads > 0)
        return;
    tWalk.reset();
    if (!tWindow.mapping)
        return;
    tWindow.mapping = nullptr;
    tWindow.source = nullptr;
    tWindow.size = 0;
}

void HitBlock::forgetReads()
{
    gReadsFrom.fetch_add(1, std::memory_order_acq_rel);
}

bool HitBlock::inWindow(qint64 position, qint64 length) const
{
    const ReadWindow& window = tWindow;
    return window.source == mSource.get() && window.sourceId == (mSource ? mSource->id() : 0) &&
           position >= window.begin && position + length <= window.begin + window.size &&
           window.readsFrom == gReadsFrom.load(std::memory_order_acquire);
}

void HitBlock::fillWindow(qint64 position, qint64 want) const
{
    ReadWindow& window = tWindow;
    window.mapping = nullptr;
    window.read = ++HitBlockParts::tReads;
    window.readsFrom = gReadsFrom.load(std::memory_order_acquire);
    // The window holds whole blocks of the index's checksums, so that a line's are checked once.
    if (qint64 from = 0, to = 0; mSource && mSource->checkedStretch(position, position + want, from, to)) {
        want = std::max(to, position + want) - from;
        position = from;
    }
    if (tMappedReads > 0 && mSource) {
        const MappedFile* mapping = mSource->mapped();
        qint64 size = mapping ? std::min(mapping->readable(position), std::max(want, kMappedWindow)) : 0;
        // Nor does a stretch of a mapping end inside a block, unless the mapping does.
        if (size > want && size < mapping->readable(position))
            size = std::max(want, size / LineIndex::kCheckBlock * LineIndex::kCheckBlock);
        if (size >= want && size > 0) {
            window.source = mSource.get();
            window.sourceId = mSource->id();
            window.begin = position;
            window.size = size;
            window.served = 0;
            window.data = mapping->data() + position;
            window.mapping = mapping;
            // Let go of soon after the walks end, so that the pages count as the process's memory only
            // while walks read them.
            mapping->releaseSoon(position, size);
            return;
        }
    }
    // Never made smaller: a vector that grows again clears what it grows by.
    if (window.bytes.size() < size_t(want) || window.bytes.empty())
        window.bytes.resize(size_t(std::max<qint64>(want, 1)));
    const qint64 got = mSource ? mSource->readInto(position, want, window.bytes.data()) : -1;
    window.source = mSource.get();
    window.sourceId = mSource ? mSource->id() : 0;
    window.begin = position;
    window.size = std::max<qint64>(got, 0);
    window.served = 0;
    window.data = window.bytes.data();
}

const char* HitBlock::windowBytes(qint64 position, qint64 length, qint64& available) const
{
    ReadWindow& window = tWindow;
    // A file cut short under the mapping reads as zeros there: it is read as it is now instead.
    if (!inWindow(position, length) || (window.mapping && window.mapping->changed())) {
        const Record& last = mRecords.back();
        const qint64 blockEnd = mBaseOffset + last.offset + last.length;
        const qint64 reach = std::clamp((window.served - 1) * kBytesPerLineServed, kSmallWindow, kWindow);
        fillWindow(position, std::max(length, std::min(reach, blockEnd - position)));
    }
    ++window.served;
    available = std::clamp<qint64>(window.begin + window.size - position, 0, length);
    return window.data + (position - window.begin);
}

HitBlock::Bytes HitBlock::windowRead()
{
    const ReadWindow& window = tWindow;
    return Bytes{window.data, window.begin, window.size, window.read};
}

const QString& HitBlock::fileText(qsizetype k, QString& buffer, bool* same) const
{
    const Record& record = mRecords[size_t(k)];
    const Kind kind = record.kind();
    if (same)
        *same = true;
    if (mParent) {
        const QString& text = mParent->text(qsizetype(record.offset), buffer);
        if (same && isMessage(text))
            *same = false;
        return text;
    }
    if (kind == Kind::Replaced) {
        const quint32 index = record.index();
        TextBuffers::assign(buffer, QStringView(mReplaced).mid(mGroups[index], mGroups[index + 1]));
        return buffer;
    }
    qint64 available = 0;
    const char* data = windowBytes(mBaseOffset + record.offset, record.length, available);
    if (const LineState state = stateOf(record, data, available, windowRead()); state != LineState::Same) {
        if (same)
            *same = false;
        return messageOf(state);
    }
    return decode(data, qsizetype(available), buffer);
}

const QString& HitBlock::decode(const char* data, qsizetype length, QString& buffer)
{
    TextBuffers::setLength(buffer, length);
    if (length > 0 && !TextBuffers::widenAscii(data, length, reinterpret_cast<char16_t*>(buffer.data())))
        buffer = QString::fromUtf8(data, length);
    return buffer;
}

const QString& HitBlock::textOf(const std::shared_ptr<SearchDescriptor>& hit, QString& buffer)
{
    if (hit && hit->lineDesc)
        return hit->lineDesc->lineText;
    if (hit && hit->rxMatch)
        return hit->rxMatch->subject();
    TextBuffers::setLength(buffer, 0);
    return buffer;
}

const QString& HitBlock::text(qsizetype k, QString& buffer) const
{
    if (mExplicit)
        return textOf(mKept[size_t(k)], buffer);
    const size_t r = size_t(k / kRunHits);
    if (const RunTable* table = mTable.load(std::memory_order_acquire)) {
        if (const Run* run = table->runs[r].load(std::memory_order_acquire))
            return textOf(run->kept[size_t(k % kRunHits)], buffer);
        if (const Settled* settled = table->settled[r].get()) {
            const qsizetype j = k % kRunHits;
            if (settled->spliced(j)) {
                // The source's text is read first, into a buffer of this thread's own for each level
                // of parents (a parent's text may be spliced too).
                constexpr int kLevels = 8;
                thread_local QString sources[kLevels];
                thread_local int level = 0;
                QString deeper;
                QString& source = level < kLevels ? sources[level] : deeper;
                ++level;
                struct Leave
                {
                    int& level;
                    ~Leave() { --level; }
                } leave{level};
                bool same = true;
                const QString& from = fileText(k, source, &same);
                // A text spliced into a line the file no longer holds would be neither.
                if (!same)
                    return from;
                settled->text(j, buffer, &from);
                return buffer;
            }
            if (settled->text(j, buffer, nullptr))
                return buffer;
        }
    }
    return fileText(k, buffer);
}

bool HitBlock::sourceBytes(qsizetype k, SourceBytes& bytes) const
{
    if (mExplicit)
        return false;
    const Record& record = mRecords[size_t(k)];
    if (const RunTable* table = mTable.load(std::memory_order_acquire)) {
        // A record's text may be another one; a settled run tells which lines kept their source's.
        const size_t r = size_t(k / kRunHits);
        if (table->runs[r].load(std::memory_order_acquire))
            return false;
        if (const Settled* settled = table->settled[r].get();
            settled && settled->form(k % kRunHits) != Form::Source)
            return false;
    }
    if (mParent)
        return mParent->sourceBytes(qsizetype(record.offset), bytes);
    if (record.kind() == Kind::Replaced || !mSource)
        return false;
    const qint64 position = mBaseOffset + record.offset;
    qint64 available = 0;
    bytes.data = windowBytes(position, record.length, available);
    // A line the file no longer holds as it was has its message for a text.
    if (stateOf(record, bytes.data, available, windowRead()) != LineState::Same)
        return false;
    bytes.length = qsizetype(available);
    bytes.readable = qsizetype(std::max<qint64>(available, tWindow.begin + tWindow.size - position));
    bytes.position = position;
    bytes.file = mSource.get();
    return true;
}

qsizetype HitBlock::readAhead(const qint64* hits, qsizetype count, qint64 first) const
{
    if (count <= 0 || mExplicit || mParent || !mSource)
        return std::max<qsizetype>(count, 0);
    // Mapped lines cost nothing to have ready.
    if (tMappedReads > 0 && mSource->mapped())
        return count;
    // Only the lines whose texts are made from the file's are read.
    const RunTable* table = mTable.load(std::memory_order_acquire);
    const auto fromFile = [&](qsizetype k) {
        if (mRecords[size_t(k)].kind() == Kind::Replaced)
            return false;
        if (!table)
            return true;
        const size_t r = size_t(k / kRunHits);
        if (table->runs[r].load(std::memory_order_acquire))
            return false;
        const Settled* settled = table->settled[r].get();
        return !settled || settled->form(k % kRunHits) == Form::Source || settled->spliced(k % kRunHits);
    };
    // The records of hits far apart lie apart too: each is asked for a few hits before it is read.
    constexpr qsizetype kAskAhead = 8;
    const auto askFor = [&](qsizetype n) {
        if (n >= count)
            return;
        const qsizetype k = hits[n] - first;
        prefetchLine(&mRecords[size_t(k)]);
        if (table)
            if (const Settled* settled = table->settled[size_t(k / kRunHits)].get())
                prefetchLine(settled->entries + k % kRunHits);
    };
    qsizetype taken = 0;
    while (taken < count && !fromFile(hits[taken] - first))
        askFor(kAskAhead + taken++);
    if (taken == count)
        return count;
    const Record& head = mRecords[size_t(hits[taken] - first)];
    const qint64 from = mBaseOffset + head.offset;
    qint64 to = from + head.length;
    for (++taken; taken < count; ++taken) {
        askFor(taken + kAskAhead);
        if (!fromFile(hits[taken] - first))
            continue;
        const Record& record = mRecords[size_t(hits[taken] - first)];
        const qint64 at = mBaseOffset + record.offset;
        const qint64 end = std::max(to, at + record.length);
        if (at - to > kReadAheadGap || end - from > kWindow)
            break;
        to = end;
    }
    if (!inWindow(from, to - from))
        fillWindow(from, to - from);
    return taken;
}

qint64 HitBlock::longestText(qsizetype first, qsizetype end, qint64 atLeast) const
{
    qint64 longest = atLeast;
    QString buffer;
    end = std::min(end, size());
    if (mExplicit) {
        for (qsizetype k = first; k < end; ++k)
            longest = std::max<qint64>(longest, text(k, buffer).size());
        return longest;
    }
    const RunTable* table = mTable.load(std::memory_order_acquire);
    for (qsizetype k = first; k < end;) {
        const size_t r = size_t(k / kRunHits);
        const qsizetype runFirst = qsizetype(r) * kRunHits;
        const qsizetype runEnd = std::min(end, runFirst + kRunHits);
        const Run* run = table ? table->runs[r].load(std::memory_order_acquire) : nullptr;
        if (run) {
            for (; k < runEnd; ++k) {
                const auto& hit = run->kept[size_t(k - runFirst)];
                longest =
                    std::max<qint64>(longest, hit && hit->lineDesc ? hit->lineDesc->lineText.size() : 0);
            }
            continue;
        }
        const Settled* settled = table ? table->settled[r].get() : nullptr;
        if (settled)
            longest = std::max(longest, settled->longest);
        for (; k < runEnd; ++k) {
            if (settled && settled->form(k - runFirst) != Form::Source)
                continue;
            // A line's characters are never more than its bytes (a hit on a parent's line holds
            // their number): only a line that could be longer than the longest so far is read.
            const Record& record = mRecords[size_t(k)];
            if (qint64(record.length) <= longest)
                continue;
            if (mParent) {
                longest = qint64(record.length);
                continue;
            }
            if (record.kind() == Kind::Replaced) {
                longest = std::max<qint64>(longest, fileText(k, buffer).size());
                continue;
            }
            qint64 available = 0;
            const char* data = windowBytes(mBaseOffset + record.offset, record.length, available);
            const LineState state = stateOf(record, data, available, windowRead());
            const qsizetype units = state != LineState::Same ? messageOf(state).size()
                                    : TextBuffers::isAscii(data, qsizetype(available))
                                        ? qsizetype(available)
                                        : QString::fromUtf8(data, qsizetype(available)).size();
            longest = std::max<qint64>(longest, units);
        }
    }
    return longest;
}

void HitBlock::prefetchAfter(qsizetype k) const
{
    if (mExplicit)
        prefetchRecordsAfter(mKept.data(), k, qsizetype(mKept.size()));
}

void HitBlock::prefetchRecordsAfter(const std::shared_ptr<SearchDescriptor>* records, qsizetype k,
                                    qsizetype count)
{
    // Three hops, each asked for a few hits before the next one needs it.
    constexpr qsizetype kRecordAhead = 12;
    constexpr qsizetype kLineAhead = 8;
    constexpr qsizetype kTextAhead = 4;
    if (k + kRecordAhead < count)
        prefetchLine(records[k + kRecordAhead].get());
    if (k + kLineAhead < count)
        if (const SearchDescriptor* hit = records[k + kLineAhead].get())
            prefetchLine(hit->lineDesc.get());
    if (k + kTextAhead < count)
        if (const SearchDescriptor* hit = records[k + kTextAhead].get(); hit && hit->lineDesc)
            TextBuffers::prefetchHead(hit->lineDesc->lineText);
}

void HitBlock::prefetchRecordHop(const std::shared_ptr<SearchDescriptor>& slot, int hop)
{
    if (hop == 0) {
        prefetchLine(&slot);
        return;
    }
    const SearchDescriptor* hit = slot.get();
    if (hop == 1 || !hit) {
        prefetchLine(hit);
        return;
    }
    if (hop == 2 || !hit->lineDesc) {
        prefetchLine(hit->lineDesc.get());
        return;
    }
    TextBuffers::prefetchHead(hit->lineDesc->lineText);
}

void HitBlock::prefetchHop(qsizetype k, int hop) const
{
    if (k < 0 || k >= size())
        return;
    if (!mExplicit) {
        // A mapped line is read where the page cache holds it, far from the processor's caches.
        const RunTable* table = hop < 2 ? mTable.load(std::memory_order_acquire) : nullptr;
        const Settled* settled = table ? table->settled[size_t(k / kRunHits)].get() : nullptr;
        if (hop == 0) {
            prefetchLine(&mRecords[size_t(k)]);
            prefetchLine(settled);
        } else if (hop == 1) {
            if (settled)
                prefetchLine(settled->entries + k % kRunHits);
        } else if (hop == 2 && tMappedReads > 0 && !mParent && mSource) {
            const MappedFile* mapping = mSource->mapped();
            const qint64 position = mBaseOffset + mRecords[size_t(k)].offset;
            if (mapping && position < mapping->size()) {
                prefetchLine(mapping->data() + position);
                prefetchLine(mapping->data() + std::min(mapping->size() - 1, position + 64));
            }
        }
        return;
    }
    prefetchRecordHop(mKept[size_t(k)], hop);
}
