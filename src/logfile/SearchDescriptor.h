#pragma once

#include "LineDescriptor.h"
#include "platform/Pcre2Regex.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <memory>
#include <optional>

// The groups of one successful match, kept as plain offsets together with the text they index,
// so they stay right however the hit's line is rewritten later. The text is implicitly shared
// with the line it was matched on.
class SearchMatch
{
public:
    SearchMatch() = default;
    SearchMatch(QString subject, const MatchGroups& groups) : mSubject(std::move(subject))
    {
        mOffsets.append(groups.offsets.constData(), groups.offsets.size());
    }

    // A match record that holds no match, for results that were not found by a pattern.
    static std::shared_ptr<const SearchMatch> empty() { return std::make_shared<const SearchMatch>(); }

    bool hasMatch() const { return isSet(0); }
    int groupCount() const { return int(mOffsets.size() / 2); }
    bool isSet(int group) const { return group >= 0 && group < groupCount() && mOffsets[group * 2] >= 0; }
    qsizetype start(int group) const { return isSet(group) ? mOffsets[group * 2] : -1; }
    qsizetype end(int group) const { return isSet(group) ? mOffsets[group * 2 + 1] : -1; }
    // The text of group n (0 is the whole match); empty for an unset or missing group.
    QString subString(int group) const
    {
        return isSet(group) ? mSubject.mid(start(group), end(group) - start(group)) : QString();
    }
    QStringList subStrings() const
    {
        QStringList texts;
        for (int group = 0; group < groupCount(); ++group)
            texts.append(subString(group));
        return texts;
    }
    const QString& subject() const { return mSubject; }
    MatchGroups groups() const
    {
        MatchGroups groups;
        groups.offsets = QList<qsizetype>(mOffsets.begin(), mOffsets.end());
        return groups;
    }

private:
    QString mSubject;
    // Held in place for the usual one or two groups, so a hit costs no extra allocation.
    QVarLengthArray<qsizetype, 4> mOffsets;
};

// One result of a search: its own copy of the line, the match when there is one, and sub-hits.
class SearchDescriptor
{
public:
    std::shared_ptr<LineDescriptor> lineDesc;
    std::shared_ptr<const SearchMatch> rxMatch;
    QList<std::shared_ptr<SearchDescriptor>> subDescs;

    // A hit of a file search: its line and its match (when groups are given) share one
    // allocation, which lives as long as either is referenced.
    static std::shared_ptr<SearchDescriptor> makeHit(qint64 lineNumber, qint64 filePosition, QString text,
                                                     const MatchGroups* groups = nullptr)
    {
        struct Storage
        {
            LineDescriptor line;
            std::optional<SearchMatch> match;
        };
        auto storage = std::make_shared<Storage>();
        storage->line.lineNumber = lineNumber;
        storage->line.filePosition = filePosition;
        storage->line.lineText = std::move(text);
        auto hit = std::make_shared<SearchDescriptor>();
        if (groups) {
            storage->match.emplace(storage->line.lineText, *groups);
            hit->rxMatch = std::shared_ptr<const SearchMatch>(storage, &*storage->match);
        }
        hit->lineDesc = std::shared_ptr<LineDescriptor>(storage, &storage->line);
        return hit;
    }
};

using SearchResults = QList<std::shared_ptr<SearchDescriptor>>;
