#pragma once

#include "logfile/LazyList.h"
#include "logfile/LineDescriptor.h"
#include "logfile/SearchMatch.h"

#include <QList>
#include <QString>
#include <memory>

// One result of a search: its own copy of the line, the match when there is one, and sub-hits.
class SearchDescriptor
{
public:
    std::shared_ptr<LineDescriptor> lineDesc;
    std::shared_ptr<const SearchMatch> rxMatch;
    // Almost always empty, so an empty list costs one pointer.
    LazyList<std::shared_ptr<SearchDescriptor>> subDescs;

    // A hit of a file search: its line and its match (when groups are given) share one
    // allocation, which lives as long as either is referenced. The record itself is a second
    // block: inside the first, its own references would keep that block alive for ever.
    static std::shared_ptr<SearchDescriptor> makeHit(qint64 lineNumber, qint64 filePosition, QString text,
                                                     const MatchGroups* groups = nullptr);
    // As above, with count groups given as start and end offsets in pairs.
    static std::shared_ptr<SearchDescriptor> makeHit(qint64 lineNumber, qint64 filePosition, QString text,
                                                     const qsizetype* offsets, int count);
};

using SearchDescriptorList = QList<std::shared_ptr<SearchDescriptor>>;

// The results of a search (SearchResults) hold their hits in blocks.
#include "logfile/HitList.h"
