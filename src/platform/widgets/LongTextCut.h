#pragma once

#include <QString>

// A text edit lays out a line without spaces in a time that grows with the square of its length (a
// million characters take minutes): a view that shows one line or cell whole shows only the start of
// a longer one, followed by a note of how much was left out.
namespace LongTextCut {

inline constexpr qsizetype kMaxChars = 32768;
inline const QString kNote = QStringLiteral("\n[%1 more characters not shown]");

// How many of the text's first characters a cut after maxChars keeps: never half a surrogate pair.
inline qsizetype keptLength(const QString& text, qsizetype maxChars)
{
    return text.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : maxChars;
}

// The text itself, or its first maxChars characters and the note.
inline QString shown(const QString& text, qsizetype maxChars = kMaxChars)
{
    if (maxChars < 1 || text.size() <= maxChars)
        return text;
    const qsizetype kept = keptLength(text, maxChars);
    return text.left(kept) + kNote.arg(text.size() - kept);
}

// The text itself, or its first maxChars characters followed by marker (an ellipsis, say).
inline QString shortened(const QString& text, qsizetype maxChars, QStringView marker)
{
    if (maxChars < 1 || text.size() <= maxChars)
        return text;
    return text.left(keptLength(text, maxChars)).append(marker);
}

} // namespace LongTextCut
