#pragma once

#include "platform/Color.h"
#include "results/ManagedLines.h"

#include <QString>

// The HTML page of result lines: one page line per result line, each text part in a span with its
// background and text colour (white and black by default, whatever the appearance). Line texts are
// written as text: "&", "<" and ">" become character references, so no line can add markup, and
// their spaces and tabs are written as they are (HTML shows a run of them as one blank).
namespace ResultsHtmlPage {

inline const QString kHead = QStringLiteral("<html><body>");
inline const QString kTail = QStringLiteral("</body></html>");
inline const QString kLineEnd = QStringLiteral("<br>");

// A huge page would freeze the HTML viewer for minutes: past these the page ends with a note.
inline constexpr qint64 kMaxLines = 20000;
inline constexpr qint64 kMaxCharacters = 4'000'000;

// "&h" and eight hex digits (transparency, red, green, blue), its first "&h00" written as "#".
QString colourText(Color colour);
QString escaped(const QString& text);
// The coloured page of the lines, each laid out unwrapped.
QString coloured(const ManagedLines& lines, qint64 maxLines = kMaxLines,
                 qint64 maxCharacters = kMaxCharacters);
// The plain page: every line text in red.
QString plain(const ManagedLines& lines, qint64 maxLines = kMaxLines, qint64 maxCharacters = kMaxCharacters);
// The note that ends a page that does not show every line.
QString truncationNote(qint64 shown, qint64 total);

} // namespace ResultsHtmlPage
