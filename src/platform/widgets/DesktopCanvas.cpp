/*
 * Hands each paint event to the owner through the Paint signal, inside guardedPaint, with a
 * painter that lives only during the emit.
 */
#include "platform/widgets/DesktopCanvas.h"

#include "platform/widgets/GuardedConnect.h"

#include <QPaintEvent>
#include <QPainter>

DesktopCanvas::DesktopCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void DesktopCanvas::paintEvent(QPaintEvent* event)
{
    guardedPaint(this, "DesktopCanvas::paintEvent", [&] {
        QPainter painter(this);
        emit Paint(&painter, event->rect());
    });
}
