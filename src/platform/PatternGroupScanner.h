#pragma once

#include <QList>
#include <QString>

// Finds the capture groups of a pattern in its text: for each group its number as PCRE2 counts
// them and its span from the opening to just past the closing parenthesis. It reads escapes,
// \Q...\E, character classes, comments, verbs, conditions, named groups and branch resets; a
// pattern it cannot follow gives no spans rather than wrong ones.
class PatternGroupScanner
{
public:
    struct GroupSpan
    {
        int number = 0;
        qsizetype start = 0;
        qsizetype end = 0;
        friend bool operator==(const GroupSpan&, const GroupSpan&) = default;
    };

    // Which patterns the scan follows: all it can read, or only those whose groups are numbered in
    // the order of their opening parentheses (no branch reset, no extended or no-auto-capture mode).
    enum class Numbering { Any, TextOrder };

    // Spans ordered by their opening parenthesis. Empty unless exactly expectedGroups groups were
    // found and every one of them closes (pass -1 to skip the count check), and, for TextOrder,
    // unless the pattern numbers its groups in text order.
    static QList<GroupSpan> scan(const QString& pattern, int expectedGroups = -1,
                                 Numbering numbering = Numbering::Any);
};
