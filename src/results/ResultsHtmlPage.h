#pragma once

#include "platform/Color.h"
#include "platform/widgets/LongTextCut.h"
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

// The HTML viewer lays a line out in a time that grows with the square of its length (a line of a
// million characters without a blank takes minutes): a longer line shows its first
// kMaxLineCharacters characters, followed by a note of how many were left out.
inline constexpr qsizetype kMaxLineCharacters = LongTextCut::kMaxChars;
// What the HTML viewer takes in memory for each character of a page, its markup included, with
// room to spare: a page that would leave less free than a run leaves is cut short.
inline constexpr qint64 kBytesPerPageCharacter = 48;

// "&h" and eight hex digits (transparency, red, green, blue), its first "&h00" written as "#".
QString colourText(Color colour);
QString escaped(const QString& text);
// The coloured page of the lines, each laid out unwrapped. maxPageCharacters >= 0 stops the page
// before a line that would take it past that many characters, with a note; the first line is
// always shown.
QString coloured(const ManagedLines& lines, qint64 maxPageCharacters = -1);
// The plain page: every line text in red; maxPageCharacters as for coloured.
QString plain(const ManagedLines& lines, qint64 maxPageCharacters = -1);
// The page characters that the bytes still free can take before fewer are free than a run leaves
// (MemoryLimit::stopBelow); -1, no limit, when freeBytes is unknown (below 0).
qint64 pageCharactersFor(qint64 freeBytes);
// The HTML viewer holds the window while it takes a page in, about a second for each million
// characters: a shown page stops before the line that would take it past this many, as a table's
// page does.
inline constexpr qint64 kMaxPageCharacters = qint64(1) << 20;
// What a shown page may hold: kMaxPageCharacters, or less where the memory free would run short.
qint64 pageBudget(qint64 freeBytes);
// The note that ends a page that does not show every line.
QString truncationNote(qint64 shown, qint64 total);

} // namespace ResultsHtmlPage
