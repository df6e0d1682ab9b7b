/*
 * Turns the colour commands of a text part into the colours it is drawn in, and writes a
 * sub-line's record to the message log. Both look at the first command of a meta and pass over the
 * rest.
 */
#include "results/LineBreakDown.h"

#include "model/ColorizeActionTreeNode.h"
#include "platform/MsgReport.h"

#include <QColor>

namespace {

// Takes a value only if it holds exactly one of the two colour types; a colour's name in a string
// is not converted and counts as no colour.
std::optional<Color> colourOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Color>())
        return value.value<Color>();
    if (value.metaType() == QMetaType::fromType<QColor>())
        return Color::fromQColor(value.value<QColor>());
    return std::nullopt;
}

} // namespace

PartColours PartColours::of(const PartMetas& metas)
{
    PartColours colours;
    for (const LineMetaData& meta : metas) {
        if (meta.cmds.isEmpty())
            continue;
        const CmdDescriptor& command = meta.cmds.first();
        // If the first command holds no colour the meta is skipped, even when a later command in
        // it has one.
        const std::optional<Color> colour = colourOf(command.value);
        if (!colour)
            continue;
        if (command.cmd.compare(ColorizeActionTreeNode::kForegroundText, Qt::CaseInsensitive) == 0)
            colours.text = colour;
        else if (command.cmd.compare(ColorizeActionTreeNode::kBackgroundText, Qt::CaseInsensitive) == 0)
            colours.back = colour;
    }
    return colours;
}

void LineBreakDown::display() const
{
    // An empty string fills the two leading arguments of each note, leaving the message itself as
    // the third.
    const QString none;
    MsgReport::note(none, none,
                    QStringLiteral("LineNum: %1SubLineNum: %2SubLineStIdx: %3subLineEndIdx%4")
                        .arg(lineNum)
                        .arg(subLineNum)
                        .arg(subLineStartIdx)
                        .arg(subLineEndIdx));
    MsgReport::note(none, none, QStringLiteral("    subLineText: ") + subLineText);
    for (const QString& part : subLineTextPartsText)
        MsgReport::note(none, none, QStringLiteral("--->") + part);
    for (const PartMetas& metas : subLineTextPartsMeta) {
        for (const LineMetaData& meta : metas) {
            MsgReport::note(none, none,
                            meta.cmds.isEmpty() ? QStringLiteral("+++>No meta")
                                                : QStringLiteral("+++>") + meta.cmds.first().cmd);
        }
    }
}
