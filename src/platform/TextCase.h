#pragma once

#include <QString>
#include <QStringView>
#include <functional>

// A whole text in upper or lower case, as QString::toUpper and toLower give it. Qt's own mapping
// moves the rest of the text along for every character whose other case is longer ("ß" is "SS",
// "İ" is "i" and a dot), so a long text full of them took minutes; these map it a piece at a time.
// The mapping looks at one character at a time, so the pieces give the same text. afterPiece, where
// given, is told the characters of each piece once it is mapped (a script asks for its Cancel there).
namespace TextCase {
QString upper(QStringView text);
QString lower(QStringView text);
QString upper(QStringView text, const std::function<void(qsizetype)>& afterPiece);
QString lower(QStringView text, const std::function<void(qsizetype)>& afterPiece);
} // namespace TextCase
