#pragma once

#include "platform/Exceptions.h"
#include "platform/UnsearchedLines.h"
#include "results/ManagedLines.h"

#include <QString>
#include <QStringView>
#include <atomic>
#include <vector>

class ResultsSearchIndex;

// The find bar's search: the positions of the result lines a pattern matches (one per line, the
// first match decides), on several threads. A line that lacks the longest text every match holds
// is passed over before the engine reads it; with an index made for the same lines, lines whose
// signature lacks the pattern's required literals are passed over unread.
class ResultsSearch
{
public:
    // Throws RegexException when the pattern does not compile. A line the engine cannot finish
    // (a match limit) counts as not matched and the search goes on; such lines go to unsearched,
    // when given, by the numbers the viewer shows them with. A set cancel flag, asked between lines
    // and inside the match of a long line, ends the search with CancelledException.
    static std::vector<qint64> find(const ManagedLines& lines, const QString& pattern,
                                    const ResultsSearchIndex* index = nullptr,
                                    const std::atomic<bool>* cancel = nullptr,
                                    UnsearchedLines* unsearched = nullptr);

    // Whether a text holds one literal text, compared character for character; looks at eight
    // characters at a time where the processor allows.
    class LiteralFinder
    {
    public:
        explicit LiteralFinder(QString literal);
        bool in(QStringView text) const;

    private:
        QString mLiteral;
    };
};
