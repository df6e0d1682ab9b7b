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

    // Spans ordered by their opening parenthesis. Empty unless exactly expectedGroups groups were
    // found and every one of them closes (pass -1 to skip the count check).
    static QList<GroupSpan> scan(const QString& pattern, int expectedGroups = -1);
};
