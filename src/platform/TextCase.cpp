/*
 * Maps case through one shared loop that cuts long text into pieces and reports each to the
 * caller's callback.
 */
#include "platform/TextCase.h"

#include <algorithm>

namespace {

template <class Map> QString inPieces(QStringView text, const std::function<void(qsizetype)>& afterPiece, Map map)
{
    constexpr qsizetype kPiece = 1024;
    // A text this short, empty included, is mapped whole and afterPiece is not called.
    if (text.size() <= kPiece)
        return map(text.toString());
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        // 1500 units go as 1024 and 476, or as 1023 and 477 when a pair straddles the cut.
        qsizetype end = std::min(text.size(), at + kPiece);
        // A surrogate pair stays in one piece.
        if (end < text.size() && text[end - 1].isHighSurrogate())
            --end;
        out += map(text.mid(at, end - at).toString());
        // Counts source units, since mapping can lengthen a piece (ß becomes SS).
        if (afterPiece)
            afterPiece(end - at);
        at = end;
    }
    return out;
}

} // namespace

QString TextCase::upper(QStringView text)
{
    return upper(text, {});
}

QString TextCase::lower(QStringView text)
{
    return lower(text, {});
}

QString TextCase::upper(QStringView text, const std::function<void(qsizetype)>& afterPiece)
{
    return inPieces(text, afterPiece, [](const QString& piece) { return piece.toUpper(); });
}

QString TextCase::lower(QStringView text, const std::function<void(qsizetype)>& afterPiece)
{
    return inPieces(text, afterPiece, [](const QString& piece) { return piece.toLower(); });
}
