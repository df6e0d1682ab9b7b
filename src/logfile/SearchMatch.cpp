/*
 * Keeps a match's offsets in one tagged word, or in an owned heap array when they do not fit. The
 * constructors try pack first and take its 0 as the signal to spill; copying clones the array,
 * moving hands it over and release frees it. Bit 0 tells the forms apart, which relies on array
 * addresses being even.
 */
#include "logfile/SearchMatch.h"

#include <algorithm>
#include <utility>

namespace {

constexpr quint64 kPacked = SearchMatch::kPacked;

// Packs up to two groups into one word, or returns 0 when they do not fit.
quint64 pack(const qsizetype* offsets, int count)
{
    if (count == 0)
        return kPacked;
    if (count > 3)
        return 0;
    const int bits = SearchMatch::kPackedBits[count];
    // The largest offset whose value + 1 still fits: with 10 bits, 1022 is stored as 1023, and -1
    // as 0.
    const qsizetype limit = (qsizetype(1) << bits) - 2;
    quint64 word = kPacked | (quint64(count) << 1);
    for (int i = 0; i < count * 2; ++i) {
        if (offsets[i] < -1 || offsets[i] > limit)
            return 0;
        // One group from 5 to 9 adds 6 << 3 and 10 << 33.
        word |= quint64(offsets[i] + 1) << (3 + i * bits);
    }
    return word;
}

qsizetype* spill(const qsizetype* offsets, int count)
{
    auto* array = new qsizetype[size_t(count) * 2 + 1];
    array[0] = count;
    std::copy(offsets, offsets + size_t(count) * 2, array + 1);
    return array;
}

} // namespace

SearchMatch::SearchMatch(QString subject, const MatchGroups& groups) : mSubject(std::move(subject))
{
    const int count = groups.groupCount();
    mGroups = pack(groups.offsets.constData(), count);
    if (!mGroups)
        mGroups = quint64(reinterpret_cast<quintptr>(spill(groups.offsets.constData(), count)));
}

SearchMatch::SearchMatch(QString subject, const qsizetype* offsets, int count) : mSubject(std::move(subject))
{
    mGroups = pack(offsets, count);
    if (!mGroups)
        mGroups = quint64(reinterpret_cast<quintptr>(spill(offsets, count)));
}

SearchMatch::SearchMatch(const SearchMatch& other) : mSubject(other.mSubject), mGroups(other.mGroups)
{
    // The copied word is still the other's address; without a clone both destructors would delete
    // the same array.
    if (!(mGroups & kPacked))
        mGroups = quint64(reinterpret_cast<quintptr>(spill(other.spilled() + 1, int(other.spilled()[0]))));
}

SearchMatch::SearchMatch(SearchMatch&& other) noexcept
    : mSubject(std::move(other.mSubject)), mGroups(std::exchange(other.mGroups, kPacked))
{
}

SearchMatch& SearchMatch::operator=(const SearchMatch& other)
{
    // The copy is made first, so a failed allocation leaves this object unchanged.
    if (this != &other)
        *this = SearchMatch(other);
    return *this;
}

SearchMatch& SearchMatch::operator=(SearchMatch&& other) noexcept
{
    if (this != &other) {
        release();
        mSubject = std::move(other.mSubject);
        mGroups = std::exchange(other.mGroups, kPacked);
    }
    return *this;
}

SearchMatch::~SearchMatch()
{
    release();
}

void SearchMatch::release()
{
    if (!(mGroups & kPacked))
        delete[] spilled();
    mGroups = kPacked;
}

QStringList SearchMatch::subStrings() const
{
    QStringList texts;
    for (int group = 0; group < groupCount(); ++group)
        texts.append(subString(group));
    return texts;
}

MatchGroups SearchMatch::groups() const
{
    MatchGroups groups;
    const int count = groupCount();
    groups.offsets.reserve(count * 2);
    for (int i = 0; i < count * 2; ++i)
        groups.offsets.append(offset(i));
    return groups;
}
