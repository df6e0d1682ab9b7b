#pragma once

#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class HitBlock;
class LineIndex;
class LineMetaData;
class SearchDescriptor;

// A hit's text where the file holds it, when the results show the file's line as it is (see
// HitBlock::sourceBytes): data points at the line's first byte, and readable bytes from there on
// (the line's length and more, those after it) are at hand, the line standing at position in file.
struct SourceBytes
{
    const char* data = nullptr;
    qsizetype length = 0;
    qsizetype readable = 0;
    qint64 position = 0;
    const LineIndex* file = nullptr;
};

// The results of a search: blocks of hits in order, one per chunk of the file search, and blocks of
// records made elsewhere. It reads like a list of shared records: element i is hit i's record, made
// from its block on first use and the same object afterwards. Copies share the blocks (and with
// them the records), as copies of a list of shared records share the records.
class HitList
{
public:
    using value_type = std::shared_ptr<SearchDescriptor>;

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::shared_ptr<SearchDescriptor>;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(const HitList* list, size_t block, qsizetype k) : mList(list), mBlock(block), mK(k) {}
        value_type operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const
        {
            return mBlock == other.mBlock && mK == other.mK;
        }
        bool operator!=(const const_iterator& other) const { return !(*this == other); }

    private:
        const HitList* mList = nullptr;
        size_t mBlock = 0;
        qsizetype mK = 0;
    };
    // Walks the records as places that can be given another record; the list's blocks become its
    // own first (a copy of the list keeps what it had).
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::shared_ptr<SearchDescriptor>;
        using difference_type = qsizetype;
        using pointer = value_type*;
        using reference = value_type&;

        iterator() = default;
        iterator(HitList* list, size_t block, qsizetype k) : mList(list), mBlock(block), mK(k) {}
        reference operator*() const { return mList->slot(mBlock, mK); }
        pointer operator->() const { return &**this; }
        iterator& operator++();
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return mBlock == other.mBlock && mK == other.mK; }
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        HitList* mList = nullptr;
        size_t mBlock = 0;
        qsizetype mK = 0;
    };

    // Reads the kept records of hits in rising order, finding each run of a block's records once
    // instead of per hit. Valid while the list holds its blocks and no hit joins them.
    class Cursor
    {
    public:
        explicit Cursor(const HitList& list) : mList(&list) {}
        // Hit i's kept record, as record(i) gives it.
        SearchDescriptor* record(qsizetype i)
        {
            if (i < mBegin || i >= mEnd)
                seek(i);
            return mRecords[i - mBegin].get();
        }

    private:
        void seek(qsizetype i);

        const HitList* mList;
        const std::shared_ptr<SearchDescriptor>* mRecords = nullptr;
        qsizetype mBegin = 0;
        qsizetype mEnd = 0;
    };

    // Reads the hits' texts as the results show them (HitBlock::text): for a walk over many hits,
    // finding each block once. One reader per thread; a text read is valid until the next read. A
    // reader reads the files as they are when it is made (HitBlock::forgetReads).
    class Reader
    {
    public:
        explicit Reader(const HitList& list);
        const QString& text(qsizetype i);
        // Hit i's text as the file's bytes when text(i) is those bytes decoded, else false
        // (HitBlock::sourceBytes); valid until the next read on this thread.
        bool bytes(qsizetype i, SourceBytes& bytes);
        // Asks the memory for one hop of what text(i) will read (HitBlock::prefetchHop), for a walk
        // that skips lines.
        void prefetch(qsizetype i, int hop);
        // Reads the file's bytes of hits[0] and of the hits after it in hits[0..count-1] (rising) that
        // lie close to it in one read (HitBlock::readAhead); returns how many of them it took in.
        qsizetype readAhead(const qint64* hits, qsizetype count);
        // When hit i lies in a block of records made elsewhere: the place of its record, with those
        // of the hits after it up to end - 1 following it (HitBlock::records). Else none.
        const std::shared_ptr<SearchDescriptor>* records(qsizetype i, qsizetype& end);

    private:
        void seek(qsizetype i);

        const HitList* mList;
        const HitBlock* mAhead = nullptr;
        qsizetype mAheadBegin = 0;
        qsizetype mAheadEnd = 0;
        const HitBlock* mBlock = nullptr;
        qsizetype mBegin = 0;
        qsizetype mEnd = 0;
        bool mMadeElsewhere = false;
        qsizetype mLast = -2;
        QString mBuffer;
    };

    HitList() = default;
    HitList(std::initializer_list<value_type> hits);

    qsizetype size() const { return mSize; }
    qsizetype count() const { return mSize; }
    qsizetype length() const { return mSize; }
    bool isEmpty() const { return mSize == 0; }
    bool empty() const { return mSize == 0; }
    // Every block is complete when it joins, so nothing is held in reserve.
    qsizetype capacity() const { return mSize; }

    // Hit i's record (kept); none outside the list.
    value_type at(qsizetype i) const;
    value_type operator[](qsizetype i) const { return at(i); }
    // Hit i's record as a place that can be given another record (the block becomes this list's own).
    value_type& operator[](qsizetype i);
    value_type value(qsizetype i) const { return i >= 0 && i < mSize ? at(i) : nullptr; }
    value_type first() const { return at(0); }
    value_type last() const { return at(mSize - 1); }
    value_type front() const { return first(); }
    value_type constFirst() const { return first(); }
    value_type constLast() const { return last(); }
    value_type back() const { return last(); }
    // Hit i's line number and byte offset, read without making its record.
    qint64 lineNumber(qsizetype i) const;
    qint64 filePosition(qsizetype i) const;
    // A record of hit i that is not kept, for a look that changes nothing.
    value_type peek(qsizetype i) const;
    // Hit i's kept record without a reference of its own, for walks over many hits: valid while the
    // list holds the hit and the record is not replaced.
    SearchDescriptor* record(qsizetype i) const;
    // Makes room for perLine more spans on the lines of hits first..end-1 (see HitBlock::reserveSpans).
    void reserveSpans(qsizetype first, qsizetype end, qsizetype perLine) const;
    // Hit i's kept record, or when it has none a new one that is not kept: reads every hit without
    // leaving a record of each behind.
    value_type look(qsizetype i) const;
    // Whether hit i is in a block of records made elsewhere (record(i) is then the record itself).
    bool holdsRecord(qsizetype i) const;
    // Hit i's text as the results show it, without making a record (see HitBlock::text).
    const QString& text(qsizetype i, QString& buffer) const;
    // Hit i's text as the file's bytes when text() is those bytes decoded (HitBlock::sourceBytes).
    bool sourceBytes(qsizetype i, SourceBytes& bytes) const;
    // The length in characters of the longest text of the hits.
    qint64 longestText() const;
    // Counts hits first..end-1 as finished, so that the runs of hits all of whose hits are give up
    // their records (see HitBlock::settle). keep: the spans a settled run keeps.
    void settle(qsizetype first, qsizetype end, bool (*keep)(const LineMetaData&)) const;
    // Makes every hit's record now, the blocks shared out among threads: for a walk that must go
    // in hit order on one thread.
    void makeRecords() const;
    // How many runs of hits hold records now.
    qsizetype runsWithRecords() const;

    void append(value_type hit);
    void append(std::shared_ptr<const HitBlock> block);
    void append(const HitList& other);
    void push_back(value_type hit) { append(std::move(hit)); }
    HitList& operator<<(value_type hit)
    {
        append(std::move(hit));
        return *this;
    }
    HitList& operator+=(value_type hit)
    {
        append(std::move(hit));
        return *this;
    }
    HitList& operator+=(const HitList& other)
    {
        append(other);
        return *this;
    }
    void removeLast();
    void clear();
    void reserve(qsizetype) {}
    void squeeze();

    const_iterator begin() const { return mSize ? const_iterator(this, firstNonEmpty(0), 0) : end(); }
    const_iterator end() const { return const_iterator(this, mBlocks.size(), 0); }
    iterator begin() { return mSize ? iterator(this, firstNonEmpty(0), 0) : end(); }
    iterator end() { return iterator(this, mBlocks.size(), 0); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    qsizetype blockCount() const { return qsizetype(mBlocks.size()); }
    const HitBlock& block(qsizetype b) const;
    // The memory the hits take besides the records made from them.
    qint64 bytes() const;

private:
    // The block of hit i and the hit's place in it.
    std::pair<size_t, qsizetype> locate(qsizetype i) const;
    size_t firstNonEmpty(size_t from) const;
    // The kept record of hit k of block b, in a block no other list holds.
    value_type& slot(size_t b, qsizetype k);

    std::vector<std::shared_ptr<const HitBlock>> mBlocks;
    std::vector<qsizetype> mEnds; // hits up to and including each block
    qsizetype mSize = 0;
    // The block this list appends single records to; no other list holds it.
    std::shared_ptr<HitBlock> mOwnRecords;
};

using SearchResults = HitList;
