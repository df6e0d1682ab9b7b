#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

// A plain text area's text as typed. Its plain text turns no-break spaces into spaces, so a
// pattern, a command or an example read that way would not be what the user typed. The block and
// line separators become line feeds, as in the plain text; the frame marks a plain text area never
// holds go the same way.
inline QString typedText(const QPlainTextEdit* area)
{
    QString text = area->document()->toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0:
        case 0xFDD1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}
