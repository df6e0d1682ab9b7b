#include "results/ResultsHtmlPage.h"

#include "model/ColorizeActionTreeNode.h"
#include "results/LineManager.h"

namespace {

constexpr Color kWhite(255, 255, 255);
constexpr Color kBlack(0, 0, 0);

// How many lines fit the limits, counting the characters of their texts.
qint64 linesToShow(const ManagedLines& lines, qint64 maxLines, qint64 maxCharacters)
{
    const qint64 count = std::min<qint64>(lines.size(), std::max<qint64>(0, maxLines));
    qint64 characters = 0;
    ManagedLines::Reader reader(lines);
    for (qint64 i = 0; i < count; ++i) {
        characters += reader.text(i).size();
        // Even a single line past the limit is left out: one huge line would freeze the viewer too.
        if (characters > maxCharacters)
            return i;
    }
    return count;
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

QString coloured(const ManagedLines& lines, qint64 maxLines, qint64 maxCharacters)
{
    const qint64 shown = linesToShow(lines, maxLines, maxCharacters);
    LineManager manager;
    for (qint64 i = 0; i < shown; ++i)
        manager.addLineToBeManaged(lines.lineAt(i));
    manager.breakDownLines();
    QString page = kHead;
    for (const LineBreakDownPtr& subLine : manager.getLineBreakdowns(0, shown - 1)) {
        for (qsizetype k = 0; k < subLine->subLineTextPartsText.size(); ++k) {
            const PartColours colours = PartColours::of(subLine->subLineTextPartsMeta.value(k));
            page += QLatin1String("<span style=background-color:") +
                    colourText(colours.back.value_or(kWhite)) + QLatin1String(";color:") +
                    colourText(colours.text.value_or(kBlack)) + QLatin1String(";>") +
                    escaped(subLine->subLineTextPartsText.at(k)) + QLatin1String("</span>");
        }
        page += kLineEnd;
    }
    if (shown < lines.size())
        page += truncationNote(shown, lines.size());
    page += kTail;
    return page;
}

QString plain(const ManagedLines& lines, qint64 maxLines, qint64 maxCharacters)
{
    const qint64 shown = linesToShow(lines, maxLines, maxCharacters);
    QString page = kHead + QStringLiteral("<span style='color:red'>");
    ManagedLines::Reader reader(lines);
    for (qint64 i = 0; i < shown; ++i)
        page += escaped(reader.text(i)) + kLineEnd;
    page += QStringLiteral("</span>");
    if (shown < lines.size())
        page += truncationNote(shown, lines.size());
    page += kTail;
    return page;
}

} // namespace ResultsHtmlPage
