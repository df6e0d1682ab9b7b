#include "results/ResultsHtmlPage.h"

#include "model/ColorizeActionTreeNode.h"
#include "platform/MemoryLimit.h"
#include "results/LineManager.h"

#include <algorithm>

namespace {

constexpr Color kWhite(255, 255, 255);
constexpr Color kBlack(0, 0, 0);

QString part(Color back, Color text, const QString& content)
{
    return QLatin1String("<span style=background-color:") + ResultsHtmlPage::colourText(back) +
           QLatin1String(";color:") + ResultsHtmlPage::colourText(text) + QLatin1String(";>") +
           ResultsHtmlPage::escaped(content) + QLatin1String("</span>");
}

// The rows of the first `rows` of `total` lines, one after the other, until the next would take the
// page past maxPageCharacters (never before the first); a page without every line ends with a note
// of how many it shows.
template <typename Row>
QString page(const QString& head, qint64 rows, qint64 total, qint64 maxPageCharacters,
             const QString& beforeTail, Row row)
{
    QString text = head;
    qint64 shown = 0;
    for (; shown < rows; ++shown) {
        const QString next = row(shown);
        if (shown > 0 && maxPageCharacters >= 0 && text.size() + next.size() > maxPageCharacters)
            break;
        text += next;
    }
    text += beforeTail;
    if (shown < total)
        text += ResultsHtmlPage::truncationNote(shown, total);
    text += ResultsHtmlPage::kTail;
    return text;
}

} // namespace

namespace ResultsHtmlPage {

QString colourText(Color colour)
{
    QString text = ColorizeActionTreeNode::colorToText(colour);
    if (text.startsWith(QLatin1String("&h00")))
        text.replace(0, 4, QStringLiteral("#"));
    return text;
}

QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString truncationNote(qint64 shown, qint64 total)
{
    return QStringLiteral("<i>Showing the first %1 of %2 lines.</i><br>").arg(shown).arg(total);
}

qint64 pageCharactersFor(qint64 freeBytes)
{
    if (freeBytes < 0)
        return -1;
    return std::max<qint64>(0, freeBytes - MemoryLimit::stopBelow(freeBytes)) / kBytesPerPageCharacter;
}

qint64 pageBudget(qint64 freeBytes)
{
    const qint64 memory = pageCharactersFor(freeBytes);
    return memory < 0 ? kMaxPageCharacters : std::min(memory, kMaxPageCharacters);
}

QString coloured(const ManagedLines& lines, qint64 maxPageCharacters)
{
    LineManager manager;
    // Every row ends with a line end, so no more lines than these can reach the page: the others
    // are never handed to the layout.
    const qint64 reachable = maxPageCharacters < 0
                                 ? lines.size()
                                 : std::min<qint64>(lines.size(), maxPageCharacters / kLineEnd.size() + 1);
    for (qint64 i = 0; i < reachable; ++i)
        manager.addLineToBeManaged(lines.lineAt(i));
    manager.breakDownLines();
    return page(kHead, reachable, lines.size(), maxPageCharacters, QString(), [&manager](qint64 i) {
        // Unwrapped, line i is sub-line i; only its first characters are laid out when it is long.
        const LineBreakDownPtr subLine = manager.visibleSubLine(i, 0, kMaxLineCharacters);
        QString row;
        for (qsizetype k = 0; k < subLine->subLineTextPartsText.size(); ++k) {
            const PartColours colours = PartColours::of(subLine->subLineTextPartsMeta.value(k));
            row += part(colours.back.value_or(kWhite), colours.text.value_or(kBlack),
                        subLine->subLineTextPartsText.at(k));
        }
        const qint64 leftOut = subLine->originalLineDesc->lineText.size() - subLine->subLineEndIdx;
        if (leftOut > 0)
            row += part(kWhite, kBlack, LongTextCut::kNote.arg(leftOut));
        return row + kLineEnd;
    });
}

QString plain(const ManagedLines& lines, qint64 maxPageCharacters)
{
    ManagedLines::Reader reader(lines);
    return page(kHead + QStringLiteral("<span style='color:red'>"), lines.size(), lines.size(),
                maxPageCharacters, QStringLiteral("</span>"), [&reader](qint64 i) {
                    return escaped(LongTextCut::shown(reader.text(i), kMaxLineCharacters)) + kLineEnd;
                });
}

} // namespace ResultsHtmlPage
