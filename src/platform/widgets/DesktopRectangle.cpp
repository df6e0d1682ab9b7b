/*
 * Draws a filled, optionally bordered and rounded rectangle from its public fields, which are read
 * at each paint.
 */
#include "platform/widgets/DesktopRectangle.h"
#include "platform/widgets/GuardedConnect.h"

#include <QPainter>

DesktopRectangle::DesktopRectangle(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void DesktopRectangle::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "DesktopRectangle::paintEvent", [&] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, CornerSize > 0);
        // The pen is centred on the outline, so half of it would fall outside the widget: a
        // thickness of 4 needs an inset of 2.
        const qreal inset = BorderThickness / 2.0;
        const QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        painter.setBrush(FillColor);
        if (BorderThickness > 0)
            painter.setPen(QPen(BorderColor, BorderThickness));
        else
            painter.setPen(Qt::NoPen);
        // CornerSize is a diameter: 10 gives a radius of 5.
        if (CornerSize > 0)
            painter.drawRoundedRect(area, CornerSize / 2.0, CornerSize / 2.0);
        else
            painter.drawRect(area);
    });
}
