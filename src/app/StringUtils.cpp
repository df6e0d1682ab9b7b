#include "app/StringUtils.h"

namespace StringUtils {

bool isBreakCharacter(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case ')':
    case ']':
    case '.':
    case '-':
    case ',':
        return true;
    default:
        return false;
    }
}

void forEachWrappedPiece(QStringView text, qint64 width, const std::function<void(QStringView)>& sink)
{
    const qint64 length = text.size();
    if (width < 1) {
        sink(text);
        return;
    }
    // Positions, not copies of the remainder: each step costs at most width/2 looks back, so the
    // whole wrap is linear in the text's length.
    qint64 start = 0;
    while (length - start > width) {
        const qint64 floor = width / 2 - 1;
        // A break at the piece's first character would give an empty piece and no progress.
        const qint64 lowest = qMax<qint64>(floor, 1);
        qint64 breakAt = -1;
        for (qint64 p = width - 1; p >= lowest; --p) {
            if (isBreakCharacter(text[start + p])) {
                breakAt = p;
                break;
            }
        }
        const qint64 pieceLength = breakAt > 0 ? breakAt : width;
        sink(text.mid(start, pieceLength));
        start += pieceLength;
    }
    sink(text.mid(start));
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
