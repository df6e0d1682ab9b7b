#pragma once

#include <QString>

// A text edit lays out a line without spaces in a time that grows with the square of its length (a
// million characters take minutes): a view that shows one line or cell whole shows only the start of
// a longer one, followed by a note of how much was left out.
namespace LongTextCut {

inline constexpr qsizetype kMaxChars = 32768;
inline const QString kNote = QStringLiteral("\n[%1 more characters not shown]");

// The text itself, or its first maxChars characters (never half a surrogate pair) and the note.
inline QString shown(const QString& text, qsizetype maxChars = kMaxChars)
{
    if (maxChars < 1 || text.size() <= maxChars)
        return text;
    const qsizetype cut = text.at(maxChars - 1).isHighSurrogate() ? maxChars - 1 : maxChars;
    return text.left(cut) + kNote.arg(text.size() - cut);
}

} // namespace LongTextCut
