#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/LineMetaData.h"
#include "platform/Color.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

// The part metas of one text part: its leading meta first, then its companions. A plain part has
// one meta without commands; a coloured part has one meta per colour it shows, each holding its
// colour command first, in the order the colours apply (a later text colour or background
// replaces an earlier one).
using PartMetas = QList<LineMetaData>;

// The colours a text part is drawn in; none where the viewer's default applies.
struct PartColours
{
    std::optional<Color> text;
    std::optional<Color> back;

    // Applies the first command of each meta in order: "F-Color" sets the text colour, "B-Color"
    // the background (letter case ignored); metas without commands, other keywords and values that
    // hold no colour change nothing.
    static PartColours of(const PartMetas& metas);
};

// One display sub-line of a result line: the piece of its text drawn on one row (the whole line
// when wrapping is off), cut into text parts that each carry their own colours.
class LineBreakDown
{
public:
    // The source line's 0-based number; the viewer shows lineNum + 1.
    qint64 lineNum = 0;
    // The managed line itself (not a copy); every sub-line of a line holds the same object.
    std::shared_ptr<LineDescriptor> originalLineDesc;
    // Exclusive end of the sub-line in the line's text.
    qint64 subLineEndIdx = 0;
    // Index of the sub-line within its line, from 0.
    qint64 subLineNum = 0;
    qint64 subLineStartIdx = 0;
    QString subLineText;
    // One entry per text part, parallel to subLineTextPartsText, so a part and its colours never
    // drift apart.
    QList<PartMetas> subLineTextPartsMeta;
    // The texts of the parts, left to right; joined they give subLineText.
    QStringList subLineTextPartsText;

    // Writes the record to the debug log; a debugging aid.
    void display() const;
};

using LineBreakDownPtr = std::shared_ptr<const LineBreakDown>;
