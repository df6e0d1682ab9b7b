#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// Word wrap into pieces of at most a given number of characters.
namespace StringUtils {
// Appends the pieces of text to pieces. The pieces joined in order give back the text exactly: a
// piece ends before a break character (space, tab, ")", "]", ".", "-", ",") found in the second
// half of the width, which then begins the next piece; with none there, the text is cut hard at
// the width, never inside a surrogate pair (one unit less, or more at width 1). Widths below 1 cannot wrap
// and give the whole text as one piece; at widths 1 to 3 a break character at the start of a piece is not
// used, so every piece holds at least one character.
void splitStringWidth(QStringList& pieces, const QString& text, qint64 width);
// The pieces of text in a new list (always at least one piece).
QStringList wordWrap1(const QString& text, qint64 width);
// The end (exclusive) of the piece that starts at start, cut as wordWrap1 cuts; the text's length
// when the rest fits (or the width is below 1). Lets a caller find pieces one at a time.
qsizetype wrappedPieceEnd(QStringView text, qsizetype start, qint64 width);
// The same cut over text that is only ASCII, given as its bytes (one character each): lines read
// from a file are wrapped without being made characters first.
qsizetype wrappedPieceEnd(QLatin1StringView ascii, qsizetype start, qint64 width);
// The same cut, handing each piece to sink as a view into text (no copies).
void forEachWrappedPiece(QStringView text, qint64 width, const std::function<void(QStringView)>& sink);
// The characters after which a wrapped piece may end.
bool isBreakCharacter(QChar c);
} // namespace StringUtils
