#pragma once

#include "results/ManagedLines.h"

#include <QString>
#include <vector>

class ResultsSearchIndex;

// The find bar's search: the positions of the result lines a pattern matches (one per line, the
// first match decides), on several threads. With an index made for the same lines, lines whose
// signature lacks the pattern's required literals are passed over unread.
class ResultsSearch
{
public:
    // Throws RegexException when the pattern does not compile. A line the engine cannot finish
    // (a match limit) is no hit.
    static std::vector<qint64> find(const ManagedLines& lines, const QString& pattern,
                                    const ResultsSearchIndex* index = nullptr);
};
