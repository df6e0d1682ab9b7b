#pragma once

#include "results/ManagedLines.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// A small signature of every result line, so a search over millions of lines reads only the lines
// that can match: per line 256 bits, one set for each run of three characters the line holds (32
// bytes per line). A pattern's required literals give the bits every matching line must have;
// lines without them are passed over without touching their text. The bits are kept bit by bit,
// one word of 64 lines per bit, so a search reads only the words of the few bits it requires and
// tells 64 lines at a time. Made once, in the background,
// for one list of result lines, which must not change while it is made. The signatures are made a
// part of kPartLines lines at a time and each part can be used as soon as it is made, so a search
// that starts meanwhile reads only the parts not made yet; while a search runs, the making waits.
class ResultsSearchIndex
{
public:
    using Mask = std::array<quint64, 4>;
    static constexpr qint64 kPartLines = 8192;

    // An index of the lines with no signature made yet; takes room for them but does not touch it.
    explicit ResultsSearchIndex(const ManagedLines& lines);
    ResultsSearchIndex(const ResultsSearchIndex&) = delete;
    ResultsSearchIndex& operator=(const ResultsSearchIndex&) = delete;

    // Makes the signatures of the lines the index was made for, on several threads; false when cancel
    // was set meanwhile (the parts made so far stay usable). Call once, on any thread.
    bool make(const ManagedLines& lines, const std::atomic<bool>* cancel = nullptr);
    // An index made at once; none when cancel was set meanwhile.
    static std::shared_ptr<const ResultsSearchIndex> build(const ManagedLines& lines,
                                                           const std::atomic<bool>* cancel = nullptr);

    // Whether the index was made for these lines (and they are unchanged since).
    bool isFor(const ManagedLines& lines) const
    {
        return !mLines.expired() && mLines.lock() == lines.identity();
    }
    qsizetype size() const { return qsizetype(mCount); }
    qint64 parts() const { return (mCount + kPartLines - 1) / kPartLines; }
    // Whether the signatures of lines part * kPartLines .. + kPartLines - 1 are made: only then may
    // mayMatch and candidates be asked about them.
    bool partMade(qint64 part) const { return mMade[size_t(part)].load(std::memory_order_acquire) != 0; }
    bool isComplete() const { return mPartsMade.load(std::memory_order_acquire) == parts(); }
    bool mayMatch(qint64 line, const Mask& required) const;
    // The lines of a made part whose signatures have every bit of required, in rising order,
    // appended to lines.
    void candidates(qint64 part, const Mask& required, std::vector<qint64>& lines) const;
    qint64 bytes() const { return groups() * qint64(sizeof(quint64)) * kBits; }
    // The share of lines that pass, estimated from a sample of the parts made: a filter that passes
    // most lines costs more than reading them all in order. 1 when no part is made.
    double passRate(const Mask& required) const;

    // While one lives, the making of the index waits (soon after, between a few lines), so that a
    // search has the processors and the memory to itself.
    class Hold
    {
    public:
        explicit Hold(const ResultsSearchIndex& index);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        const ResultsSearchIndex& mIndex;
    };

    // The bits every line a pattern matches must have; none when the pattern requires no run of
    // three literal characters (or is beyond this reading: alternation, inline options, \Q).
    static std::optional<Mask> requiredMask(const QString& pattern);
    // The runs of literal characters every match of the pattern contains, in pattern order;
    // empty when none can be told.
    static QStringList requiredLiterals(const QString& pattern);
    static Mask maskOf(QStringView text);
    // maskOf of the text of ASCII bytes, read in the bytes.
    static Mask maskOfAscii(const char* bytes, qsizetype length);

private:
    static constexpr qint64 kBits = 256;
    static constexpr qint64 kGroupLines = 64;
    static constexpr qint64 kPartGroups = kPartLines / kGroupLines;

    void waitWhileHeld() const;
    qint64 groups() const { return (mCount + kGroupLines - 1) / kGroupLines; }
    qint64 groupsIn(qint64 part) const { return std::min(kPartGroups, groups() - part * kPartGroups); }
    // Part p's words: per bit the words of its groups of lines, one after another.
    quint64* partWords(qint64 part) const { return mWords.get() + part * kPartGroups * kBits; }

    qint64 mCount = 0;
    std::unique_ptr<quint64[]> mWords;
    std::unique_ptr<std::atomic<quint8>[]> mMade;
    std::atomic<qint64> mPartsMade{0};
    mutable std::atomic<int> mHolds{0};
    std::weak_ptr<const void> mLines;
};
