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
// for one list of result lines, which must not change while it is made.
class ResultsSearchIndex
{
public:
    using Mask = std::array<quint64, 4>;

    // The signatures of the lines, on several threads; none when cancel was set meanwhile.
    static std::shared_ptr<const ResultsSearchIndex> build(const ManagedLines& lines,
                                                           const std::atomic<bool>* cancel = nullptr);

    // Whether the index was made for these lines (and they are unchanged since).
    bool isFor(const ManagedLines& lines) const
    {
        return !mLines.expired() && mLines.lock() == lines.identity();
    }
    qsizetype size() const { return qsizetype(mMasks.size()); }
    bool mayMatch(qint64 line, const Mask& required) const
    {
        const Mask& mask = mMasks[size_t(line)];
        return ((mask[0] & required[0]) ^ required[0]) == 0 && ((mask[1] & required[1]) ^ required[1]) == 0 &&
               ((mask[2] & required[2]) ^ required[2]) == 0 && ((mask[3] & required[3]) ^ required[3]) == 0;
    }
    qint64 bytes() const { return qint64(mMasks.capacity() * sizeof(Mask)); }
    // The share of lines that pass, estimated from a sample: a filter that passes most lines costs
    // more than reading them all in order.
    double passRate(const Mask& required) const;

    // The bits every line a pattern matches must have; none when the pattern requires no run of
    // three literal characters (or is beyond this reading: alternation, inline options, \Q).
    static std::optional<Mask> requiredMask(const QString& pattern);
    // The runs of literal characters every match of the pattern contains, in pattern order;
    // empty when none can be told.
    static QStringList requiredLiterals(const QString& pattern);
    static Mask maskOf(QStringView text);

private:
    std::vector<Mask> mMasks;
    std::weak_ptr<const void> mLines;
};
