/*
 * Turns a finished frame into draw calls and measures nothing itself: positions, wrapping and
 * shortening are already settled.
 */
#include "logview/LogViewFramePainter.h"

#include <QPainter>

namespace LogViewFramePainter {

void paint(QPainter& painter, const LogViewFrame& frame, const QColor& text, const QColor& firstLine)
{
    for (const LogViewRow& row : frame.rows) {
        painter.setPen(row.firstLine ? firstLine : text);
        // Later rows of a wrapped line carry no number, so only its first is labelled.
        if (!row.number.isEmpty())
            painter.drawText(QPointF(0, row.baseline), row.number);
        if (!row.text.isEmpty())
            painter.drawText(QPointF(double(frame.lineNumberWidth), row.baseline), row.text);
    }
    for (const QRectF& band : frame.hitBands)
        painter.fillRect(band, kHitBandColor);
}

} // namespace LogViewFramePainter
