#pragma once

#include "platform/Pcre2Regex.h"

#include <QString>
#include <QStringList>
#include <memory>

// The groups of one successful match, kept as plain offsets together with the text they index,
// so they stay right however the hit's line is rewritten later. The text is implicitly shared
// with the line it was matched on.
class SearchMatch
{
public:
    SearchMatch() = default;
    SearchMatch(QString subject, const MatchGroups& groups);
    // From count groups' start and end offsets, in pairs (-1 for an unset group).
    SearchMatch(QString subject, const qsizetype* offsets, int count);
    SearchMatch(const SearchMatch& other);
    SearchMatch(SearchMatch&& other) noexcept;
    SearchMatch& operator=(const SearchMatch& other);
    SearchMatch& operator=(SearchMatch&& other) noexcept;
    ~SearchMatch();

    // A match record that holds no match, for results that were not found by a pattern.
    static std::shared_ptr<const SearchMatch> empty() { return std::make_shared<const SearchMatch>(); }

    bool hasMatch() const { return isSet(0); }
    int groupCount() const { return mGroups & kPacked ? int((mGroups >> 1) & 3) : int(spilled()[0]); }
    bool isSet(int group) const { return group >= 0 && group < groupCount() && offset(group * 2) >= 0; }
    qsizetype start(int group) const { return isSet(group) ? offset(group * 2) : -1; }
    qsizetype end(int group) const { return isSet(group) ? offset(group * 2 + 1) : -1; }
    // start(group) and end(group) of a set group in one read of the offsets; false, leaving both
    // alone, for an unset or missing group.
    bool span(int group, qsizetype& startAt, qsizetype& endAt) const
    {
        if (group < 0 || group >= groupCount())
            return false;
        const qsizetype from = offset(group * 2);
        if (from < 0)
            return false;
        startAt = from;
        endAt = offset(group * 2 + 1);
        return true;
    }
    // The text of group n (0 is the whole match); empty for an unset or missing group.
    QString subString(int group) const
    {
        return isSet(group) ? mSubject.mid(start(group), end(group) - start(group)) : QString();
    }
    QStringList subStrings() const;
    const QString& subject() const { return mSubject; }
    MatchGroups groups() const;

    // Bit 0 of the group word: the offsets are packed in it (see mGroups).
    static constexpr quint64 kPacked = 1;
    // The bits of each packed offset, by group count.
    static constexpr int kPackedBits[4] = {0, 30, 15, 10};

private:
    qsizetype offset(int index) const
    {
        if (!(mGroups & kPacked))
            return spilled()[index + 1];
        const int bits = kPackedBits[groupCount()];
        return qsizetype((mGroups >> (3 + index * bits)) & ((quint64(1) << bits) - 1)) - 1;
    }
    const qsizetype* spilled() const { return reinterpret_cast<const qsizetype*>(quintptr(mGroups)); }
    void release();

    QString mSubject;
    // Every hit has one, so the usual offsets are packed into one word: bit 0 set, the group count
    // (0 to 3) in bits 1-2, then each offset + 1 in 30 bits (one group), 15 bits (two groups) or
    // 10 bits (three: the whole match and two captures, on a line of up to 1022 characters).
    // More groups, or offsets too large to pack, spill to an owned array {count, offsets...}, and
    // the word holds its address (bit 0 clear).
    quint64 mGroups = 1;
};
