#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"

#include <QString>

// What a results viewer is handed after a run or a change of selection: the hits themselves in
// list order (shared, not copied: the viewer reads their texts through ManagedLines), the length of
// the longest line text (the horizontal scroll range, in characters), and whether a list was given
// at all ("Root File" gives none). The viewer plugs in through populateResultsListBox and reads
// nothing else of the run.
class ResultLines
{
public:
    static inline const QString kResultsLabelPrefix = QStringLiteral("Results: ");

    // No list: the viewer empties and the count label keeps its text.
    static ResultLines none() { return {}; }
    // The lines of the hits. A hit without a line (a system command that failed) is shown as its
    // message, in a line of its own.
    static ResultLines fromHits(const SearchResults& hits);

    // The wrap width in characters for a viewer of the given width whose vertical scroll bar has
    // the given width, at the given mean character width; never below 1.
    static qint64 wrapWidth(double viewerWidth, double scrollBarWidth, double textWidth);

    bool hasList() const { return mHasList; }
    const SearchResults& hits() const { return mHits; }
    qint64 count() const { return mHits.size(); }
    qint64 longestLength() const { return mLongest; }
    // "Results: " and the count; only meaningful when a list was given.
    QString resultsLabelText() const { return kResultsLabelPrefix + QString::number(count()); }

private:
    bool mHasList = false;
    SearchResults mHits;
    qint64 mLongest = 0;
};
