#include "designer/MatchLayout.h"

#include "designer/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace {

// A long segment is handed to the lines a window of its text at a time: a line takes a line's
// worth from the front, so handing it the whole rest would copy the rest once a line, and every
// rest a piece keeps alive would hold it.
constexpr qsizetype kWindow = 1024;

// The end of a window of text from `from`: about `size` code units, never inside a surrogate pair.
qsizetype windowEnd(const QString& text, qsizetype from, qsizetype size)
{
    qsizetype end = std::min(text.size(), from + size);
    if (end < text.size() && end > from && text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

} // namespace

void MatchLayout::place(const RegexMatchMarkerPtr& mark, qint64 width, const TextMeasurer& measurer)
{
    const QString whole = mark->matchText();
    if (whole.size() <= kWindow) {
        // A line that holds nothing takes at least one character, so this ends for any width.
        for (RegexMatchMarkerPtr rest = mLines.last().addMarker(mark, width, &measurer); rest;
             rest = mLines.last().addMarker(rest, width, &measurer))
            mLines.append(ListOfMarkers());
        return;
    }
    // The window offered stands for the rest of the segment from `from` on; what a line leaves of
    // it names its parent as a rest always does, and is offered again with its window refilled.
    qsizetype from = 0;
    qsizetype window = kWindow;
    RegexMatchMarkerPtr offered = mark->clone();
    offered->setParentMarker(mark);
    while (from < whole.size()) {
        const qsizetype end = windowEnd(whole, from, window);
        offered->setMatchText(whole.mid(from, end - from));
        const ListOfMarkers before = mLines.last();
        const RegexMatchMarkerPtr rest = mLines.last().addMarker(offered, width, &measurer);
        const qsizetype consumed = (end - from) - (rest ? rest->matchText().size() : 0);
        if (end < whole.size() && consumed == end - from) {
            // The line took the whole window and might have taken more: again with a wider one.
            mLines.last() = before;
            window *= 2;
            continue;
        }
        from += consumed;
        if (from >= whole.size())
            return;
        mLines.append(ListOfMarkers());
        offered = rest ? rest : offered;
        window = kWindow;
    }
}

void MatchLayout::build(const QList<RegexMatchMarkerPtr>& marks, double availableWidth, double leftMargin,
                        const TextMeasurer& measurer)
{
    mLines.clear();
    mItems.clear();
    mContentHeight = 0.0;
    if (marks.isEmpty())
        return;

    const qint64 width = qint64(std::trunc(availableWidth));
    mLines.append(ListOfMarkers());
    for (const RegexMatchMarkerPtr& mark : marks)
        place(mark, width, measurer);

    const double textHeight = measurer.textHeight();
    double baseline = kFirstBaseline;
    for (const ListOfMarkers& line : mLines) {
        double x = leftMargin;
        for (const RegexMatchMarkerPtr& marker : line.markers) {
            Item item;
            item.marker = marker;
            item.x = x;
            item.baseline = baseline;
            const double textWidth = measurer.textWidth(marker->matchText());
            double gap = kPlainGap;
            if (marker->isGroup()) {
                item.box = QRectF(x - 2.0, baseline - textHeight + 3.0, textWidth + 4.0, textHeight + 2.0);
                item.label = marker->label();
                item.labelSpot = QPointF(x - 2.0 + textWidth * 0.5 - 4.0, baseline + textHeight + 4.0);
                gap = ListOfMarkers::labelWidth(marker->matchText(), item.label, measurer);
            }
            mItems.append(item);
            x += textWidth + gap;
        }
        baseline += kLineStep * textHeight;
    }
    mContentHeight = double(mLines.size()) * kLineStep * textHeight;
}

QList<RegexMatchMarkerPtr> MatchLayout::drawnMarkers() const
{
    QList<RegexMatchMarkerPtr> drawn;
    for (const Item& item : mItems)
        if (item.marker->isGroup())
            drawn.append(item.marker);
    return drawn;
}
