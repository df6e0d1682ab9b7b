#include "designer/MatchLayout.h"

#include "designer/TextMeasurer.h"

#include <algorithm>
#include <cmath>

void MatchLayout::build(const QList<RegexMatchMarkerPtr>& marks, double availableWidth, double leftMargin,
                        const TextMeasurer& measurer)
{
    mLines.clear();
    mItems.clear();
    mContentHeight = 0.0;
    mTruncated = false;
    if (marks.isEmpty())
        return;

    const qint64 width = qint64(std::trunc(availableWidth));
    mLines.append(ListOfMarkers());
    for (const RegexMatchMarkerPtr& mark : marks) {
        RegexMatchMarkerPtr rest = mLines.last().addMarker(mark, width, &measurer);
        // A line that holds nothing takes at least one character, so this ends for any width.
        while (rest && !mTruncated) {
            if (mLines.size() >= kMaxLines) {
                mTruncated = true;
                break;
            }
            mLines.append(ListOfMarkers());
            rest = mLines.last().addMarker(rest, width, &measurer);
        }
        if (mTruncated)
            break;
    }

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
    if (mTruncated) {
        Item more;
        more.marker = std::make_shared<RegexMatchMarker>(-1, QString(), marks.first()->matchGroupColor(),
                                                         kEllipsis, 0, 0, QString(), 1, 1);
        if (const auto plain = std::find_if(marks.begin(), marks.end(),
                                            [](const RegexMatchMarkerPtr& m) { return !m->isGroup(); });
            plain != marks.end())
            more.marker->setMatchGroupColor((*plain)->matchGroupColor());
        more.x = leftMargin;
        more.baseline = baseline;
        mItems.append(more);
        baseline += kLineStep * textHeight;
    }
    mContentHeight = (double(mLines.size()) + (mTruncated ? 1.0 : 0.0)) * kLineStep * textHeight;
}

QList<RegexMatchMarkerPtr> MatchLayout::drawnMarkers() const
{
    QList<RegexMatchMarkerPtr> drawn;
    for (const Item& item : mItems)
        if (item.marker->isGroup())
            drawn.append(item.marker);
    return drawn;
}
