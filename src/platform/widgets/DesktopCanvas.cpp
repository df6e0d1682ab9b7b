#include "platform/widgets/DesktopCanvas.h"

#include "platform/MsgReport.h"
#include "platform/widgets/EventGuard.h"

#include <QPaintEvent>
#include <QPainter>

DesktopCanvas::DesktopCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void DesktopCanvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    try {
        emit Paint(&painter, area);
    } catch (...) {
        // Shown once: a paint that keeps failing must not open a box on every repaint.
        const QString where = objectName() + QStringLiteral("_Paint");
        if (!mPaintFailureShown) {
            mPaintFailureShown = true;
            EventGuard::report(where, std::current_exception());
        } else {
            MsgReport::note(QStringLiteral("DesktopCanvas"), where,
                            EventGuard::describe(std::current_exception()));
        }
    }
}
