#pragma once

#include <QString>
#include <QStringList>

// The capture groups of a search pattern as the mapping tree offers them. PCRE2 decides how many
// groups there are and what they are called; the pattern's own text only supplies what each group
// looks like, and only when its reading (PatternTokens) finds exactly the groups PCRE2 counted.
class CaptureGroupCaptions
{
public:
    static constexpr qsizetype kShownCharacters = 20;
    static inline const QString kWholeMatch = QStringLiteral("$0 - whole match");

    // The source of each capturing group, group 1 first: its text from the opening to the closing
    // parenthesis, or, where the text cannot be told apart, the group's name (empty for an unnamed
    // group). Empty when the pattern does not compile.
    static QStringList groupTexts(const QString& pattern);
    // One menu caption per group: "$" + n + " - " + the first characters of its text (those before
    // any character a saved analysis cannot store), or "$" + n alone when there is no text to show.
    static QStringList forPattern(const QString& pattern);
};
