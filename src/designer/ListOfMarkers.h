#pragma once

#include "designer/RegexMatchMarker.h"

#include <QList>

class TextMeasurer;

// One drawn line of the match view: the segments on it from left to right and the running width
// they take (starting at the canvas's left margin, 10). addMarker puts as much of a segment on the
// line as fits, cut after its last break character, and hands back the rest for the next line.
class ListOfMarkers
{
public:
    static constexpr double kStartWidth = 10.0;
    static constexpr double kFitMargin = 5.0;

    virtual ~ListOfMarkers() = default;

    // Returns the rest that must start the next line, or nullptr when nothing is left over. A line
    // that holds nothing yet always takes at least one character, so laying a text out over lines
    // of any width ends.
    virtual RegexMatchMarkerPtr addMarker(const RegexMatchMarkerPtr& marker, qint64 availableWidth,
                                          const TextMeasurer* measurer);
    // The space, ".", ",", "/", ")", "]", ">", the double quote, tab, line feed and carriage return.
    virtual bool isSeparator(const QString& character) const;

    // What a segment with this text and label adds to a line beside its text: 5 for a text of two
    // or more characters under a label of at most two, else the label's width cut to whole points.
    static double labelWidth(const QString& text, const QString& label, const TextMeasurer& measurer);

    QList<RegexMatchMarkerPtr> markers;
    double totalWidth = kStartWidth;
};
