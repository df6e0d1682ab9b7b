#pragma once

#include "LineDescriptor.h"
#include "platform/Pcre2Regex.h"

#include <QList>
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
    SearchMatch(QString subject, MatchGroups groups) : mSubject(std::move(subject)), mGroups(std::move(groups)) {}

    // A match record that holds no match, for results that were not found by a pattern.
    static std::shared_ptr<const SearchMatch> empty() { return std::make_shared<const SearchMatch>(); }

    bool hasMatch() const { return mGroups.groupCount() > 0 && mGroups.isSet(0); }
    int groupCount() const { return mGroups.groupCount(); }
    bool isSet(int group) const { return mGroups.isSet(group); }
    qsizetype start(int group) const { return mGroups.start(group); }
    qsizetype end(int group) const { return mGroups.end(group); }
    // The text of group n (0 is the whole match); empty for an unset or missing group.
    QString subString(int group) const { return mGroups.text(mSubject, group); }
    QStringList subStrings() const
    {
        QStringList texts;
        for (int group = 0; group < groupCount(); ++group)
            texts.append(subString(group));
        return texts;
    }
    const QString& subject() const { return mSubject; }
    const MatchGroups& groups() const { return mGroups; }

private:
    QString mSubject;
    MatchGroups mGroups;
};

// One result of a search: its own copy of the line, the match when there is one, and sub-hits.
class SearchDescriptor
{
public:
    std::shared_ptr<LineDescriptor> lineDesc;
    std::shared_ptr<const SearchMatch> rxMatch;
    QList<std::shared_ptr<SearchDescriptor>> subDescs;
};

using SearchResults = QList<std::shared_ptr<SearchDescriptor>>;
