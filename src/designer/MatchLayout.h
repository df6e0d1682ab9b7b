#pragma once

#include "designer/ListOfMarkers.h"
#include "designer/RegexMatchMarker.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class TextMeasurer;

// Where each segment of a match is drawn: the segments wrapped into lines within a width, every
// capture group with its box and its label under it. Coordinates are those of the unscrolled
// content, the first baseline 15 below its top and each further line 2.5 text heights lower.
// Built outside the paint, whenever the segments or the width change.
class MatchLayout
{
public:
    static constexpr double kFirstBaseline = 15.0;
    static constexpr double kLineStep = 2.5;
    static constexpr double kPlainGap = 5.0;

    struct Item
    {
        RegexMatchMarkerPtr marker;
        double x = 0.0;
        double baseline = 0.0;
        QRectF box;        // groups only
        QString label;     // groups only
        QPointF labelSpot; // the label's baseline start
    };

    // Lays marks out to lines of availableWidth (truncated to whole points) starting at leftMargin.
    void build(const QList<RegexMatchMarkerPtr>& marks, double availableWidth, double leftMargin,
               const TextMeasurer& measurer);

    const QList<Item>& items() const { return mItems; }
    const QList<ListOfMarkers>& lines() const { return mLines; }
    // The group segments and pieces in drawing order.
    QList<RegexMatchMarkerPtr> drawnMarkers() const;
    // The lines' height: lines times 2.5 text heights.
    double contentHeight() const { return mContentHeight; }
    bool isEmpty() const { return mItems.isEmpty(); }

private:
    // Lays one segment out from the last line on, opening lines as it needs them.
    void place(const RegexMatchMarkerPtr& mark, qint64 width, const TextMeasurer& measurer);

    QList<ListOfMarkers> mLines;
    QList<Item> mItems;
    double mContentHeight = 0.0;
};
