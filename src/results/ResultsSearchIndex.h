#pragma once

#include "results/ManagedLines.h"

#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// A small signature of every result line, so a search over millions of lines reads only the lines
// that can match: per line 256 bits, one set for each run of three characters the line holds (32
// bytes per line). A pattern's required literals give the bits every matching line must have;
// lines without them are passed over without touching their text. Made once, in the background,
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
    // mayMatch be asked about them.
    bool partMade(qint64 part) const { return mMade[size_t(part)].load(std::memory_order_acquire) != 0; }
    bool isComplete() const { return mPartsMade.load(std::memory_order_acquire) == parts(); }
    bool mayMatch(qint64 line, const Mask& required) const
    {
        const Mask& mask = mMasks[size_t(line)];
        return ((mask[0] & required[0]) ^ required[0]) == 0 && ((mask[1] & required[1]) ^ required[1]) == 0 &&
               ((mask[2] & required[2]) ^ required[2]) == 0 && ((mask[3] & required[3]) ^ required[3]) == 0;
    }
    qint64 bytes() const { return mCount * qint64(sizeof(Mask)); }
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

private:
    void waitWhileHeld() const;

    qint64 mCount = 0;
    std::unique_ptr<Mask[]> mMasks;
    std::unique_ptr<std::atomic<quint8>[]> mMade;
    std::atomic<qint64> mPartsMade{0};
    mutable std::atomic<int> mHolds{0};
    std::weak_ptr<const void> mLines;
};
