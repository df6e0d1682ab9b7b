#include "app/StringUtils.h"

#include <array>
#include <type_traits>

namespace StringUtils {

namespace {

// isBreakCharacter for the first 128 characters, one look-up each in the loops that wrap.
constexpr auto kBreaks = [] {
    std::array<bool, 128> breaks{};
    for (const char c : {' ', '\t', ')', ']', '.', '-', ','})
        breaks[size_t(c)] = true;
    return breaks;
}();

inline bool breaks(char16_t c)
{
    return c < kBreaks.size() && kBreaks[c];
}

// The break back from the width; -1 when the second half of the width holds none.
template <typename Unit> qsizetype breakBefore(const Unit* text, qsizetype start, qint64 width)
{
    // Each cut looks back at most width/2 characters, so wrapping a whole text is linear in its length.
    const qint64 floor = width / 2 - 1;
    // A break at the piece's first character would give an empty piece and no progress.
    const qint64 lowest = qMax<qint64>(floor, 1);
    for (qint64 p = width - 1; p >= lowest; --p) {
        if (breaks(char16_t(std::make_unsigned_t<Unit>(text[start + p]))))
            return start + p;
    }
    return -1;
}

} // namespace

bool isBreakCharacter(QChar c)
{
    return breaks(c.unicode());
}

qsizetype wrappedPieceEnd(QStringView text, qsizetype start, qint64 width)
{
    const qsizetype length = text.size();
    if (width < 1 || length - start <= width)
        return length;
    if (const qsizetype at = breakBefore(text.utf16(), start, width); at >= 0)
        return at;
    // A character of two units stays whole, as in the log view: cut before it, or after it when
    // it alone is wider than the width.
    const qsizetype end = start + width;
    if (text[end].isLowSurrogate() && text[end - 1].isHighSurrogate())
        return width > 1 ? end - 1 : end + 1;
    return end;
}

qsizetype wrappedPieceEnd(QLatin1StringView ascii, qsizetype start, qint64 width)
{
    const qsizetype length = ascii.size();
    if (width < 1 || length - start <= width)
        return length;
    const qsizetype at = breakBefore(ascii.data(), start, width);
    return at >= 0 ? at : start + width;
}

void forEachWrappedPiece(QStringView text, qint64 width, const std::function<void(QStringView)>& sink)
{
    const qsizetype length = text.size();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = wrappedPieceEnd(text, start, width);
        sink(text.mid(start, end - start));
        if (end >= length)
            return;
        start = end;
    }
}

void splitStringWidth(QStringList& pieces, const QString& text, qint64 width)
{
    if (width < 1 || text.size() <= width) {
        pieces.append(text); // shares the text, no copy of a long line
        return;
    }
    pieces.reserve(pieces.size() + text.size() / width + 1);
    forEachWrappedPiece(text, width, [&pieces](QStringView piece) { pieces.append(piece.toString()); });
}

QStringList wordWrap1(const QString& text, qint64 width)
{
    QStringList pieces;
    splitStringWidth(pieces, text, width);
    return pieces;
}

} // namespace StringUtils
