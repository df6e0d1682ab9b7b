#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"
#include "model/ColorizeActionTreeNode.h"
#include "results/LineBreakDown.h"

#include <QStringList>
#include <memory>
#include <vector>

// Result lines with colour spans, as a run leaves them, for the layout and viewer tests.
namespace ResultFixtures {

inline const QString kFore = ColorizeActionTreeNode::kForegroundText;
inline const QString kBack = ColorizeActionTreeNode::kBackgroundText;
inline constexpr Color kRed{255, 0, 0};
inline constexpr Color kBlue{0, 0, 255};
inline constexpr Color kYellow{255, 255, 0};
inline constexpr Color kGreen{0, 160, 0};

inline std::shared_ptr<LineDescriptor> makeLine(qint64 number, const QString& text)
{
    return std::make_shared<LineDescriptor>(number, 0, text);
}

// One span startIdx..endIdx (inclusive) holding one colour command.
inline void colour(LineDescriptor& line, qint64 startIdx, qint64 endIdx, const QString& cmd, Color value)
{
    line.metaData.emplaceBack(startIdx, endIdx, cmd, QVariant::fromValue(value));
}

// One span holding a text colour and then a background, as two colour actions on one group leave it.
inline void colourBoth(LineDescriptor& line, qint64 startIdx, qint64 endIdx, Color fore, Color back)
{
    LineMetaData& span = line.metaData.emplaceBack(startIdx, endIdx, kFore, QVariant::fromValue(fore));
    span.cmds.append(CmdDescriptor(kBack, QVariant::fromValue(back)));
}

inline SearchResults hitsOf(const LineList& lines)
{
    SearchResults hits;
    for (const auto& line : lines) {
        auto hit = std::make_shared<SearchDescriptor>();
        hit->lineDesc = line;
        hits.append(hit);
    }
    return hits;
}

// Result lines as a run with colour actions leaves them: short and long lines (long ones wrap in a
// narrow viewer), a group coloured inside a coloured match, a text colour and a background on one
// group, markup and an ampersand in the text, and an empty line.
inline LineList fixtureLines()
{
    LineList lines;
    auto add = [&lines](qint64 number, const QString& text) -> LineDescriptor& {
        lines.append(makeLine(number, text));
        return *lines.last();
    };
    LineDescriptor& first = add(4, QStringLiteral("2024-01-05 10:00:01 ERROR disk /dev/sda1 is 97% full"));
    colour(first, 20, 24, kFore, kRed);
    colourBoth(first, 31, 39, kBlue, kYellow);
    LineDescriptor& nested = add(17, QStringLiteral("2024-01-05 10:00:07 WARN retry 3 of 5 for job 8812 "
                                                    "(queue backlog, latency 1200 ms, threshold 1000 ms)"));
    colour(nested, 0, 92, kFore, kGreen);
    colour(nested, 20, 23, kBack, kYellow);
    colour(nested, 59, 70, kFore, kRed);
    add(23, QStringLiteral("2024-01-05 10:00:09 INFO <script>alert('x')</script> & friends"));
    add(24, QString());
    LineDescriptor& wide =
        add(101, QStringLiteral("2024-01-05 10:01:00 ERROR ") + QString(120, QLatin1Char('x')) +
                     QStringLiteral(" end of a very long line"));
    colour(wide, 20, 24, kFore, kRed);
    colour(wide, 60, 99, kBack, kYellow);
    for (int i = 0; i < 7; ++i) {
        LineDescriptor& line = add(
            200 + i * 3, QStringLiteral("2024-01-05 10:02:%1 INFO job %2 done").arg(10 + i).arg(9000 + i));
        colour(line, 25, 28, kFore, kBlue);
    }
    return lines;
}

// A part meta as the tables write it: the four positions and the first command's keyword.
struct Meta
{
    qint64 startIdx;
    qint64 endIdx;
    qint64 origStartIdx;
    qint64 origEndIdx;
    QString cmd;

    bool operator==(const Meta&) const = default;
};

inline std::vector<std::vector<Meta>> metasOf(const LineBreakDown& record)
{
    std::vector<std::vector<Meta>> parts;
    for (const PartMetas& metas : record.subLineTextPartsMeta) {
        std::vector<Meta>& part = parts.emplace_back();
        for (const LineMetaData& meta : metas)
            part.push_back({meta.startIdx, meta.endIdx, meta.origStartIdx, meta.origEndIdx,
                            meta.cmds.isEmpty() ? QString() : meta.cmds.first().cmd});
    }
    return parts;
}

inline std::ostream& operator<<(std::ostream& out, const Meta& meta)
{
    return out << "(" << meta.startIdx << ", " << meta.endIdx << ", " << meta.origStartIdx << ", "
               << meta.origEndIdx << ", " << (meta.cmd.isEmpty() ? "none" : meta.cmd.toStdString()) << ")";
}

// The colours of each character of a sub-line as a reader of its parts draws them; "-" for the default.
inline QString colourName(const std::optional<Color>& colour)
{
    if (!colour)
        return QStringLiteral("-");
    if (*colour == kRed)
        return QStringLiteral("R");
    if (*colour == kBlue)
        return QStringLiteral("B");
    if (*colour == kYellow)
        return QStringLiteral("Y");
    if (*colour == kGreen)
        return QStringLiteral("G");
    return colour->toHexString();
}

// One "text/back" pair per character, e.g. "R/-" for red text on the default background.
inline QStringList drawnColours(const LineBreakDown& record)
{
    QStringList perChar;
    for (qsizetype i = 0; i < record.subLineTextPartsText.size(); ++i) {
        const PartColours colours = PartColours::of(record.subLineTextPartsMeta.value(i));
        for (qsizetype c = 0; c < record.subLineTextPartsText.at(i).size(); ++c)
            perChar.append(colourName(colours.text) + QLatin1Char('/') + colourName(colours.back));
    }
    return perChar;
}

} // namespace ResultFixtures
