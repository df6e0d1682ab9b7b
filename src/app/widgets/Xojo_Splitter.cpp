/*
 * Turns mouse drags on a bar into size changes of the panes on its two sides. A press stores the
 * grab point in the bar's own coordinates; each move goes to Event_MouseDrag, which checks the
 * pointer's bounds and the panes' minimums, limits the step, changes the panes and then moves the
 * bar by the same amount. As the bar follows the pointer, the stored grab point stays valid for
 * the whole drag. Panes are held through QPointer and not owned, so they may be deleted elsewhere.
 */
#include "app/widgets/Xojo_Splitter.h"

#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <limits>

namespace {

// A registered pane that no longer exists ends the step where it is reached.
QWidget* present(const QPointer<QWidget>& item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("Xojo_Splitter: a registered pane no longer exists"));
    return item.data();
}

} // namespace

Xojo_Splitter::Xojo_Splitter(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Xojo_Splitter"));
    setGeometry(32, 32, 4, 100);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
}

// The side's minimum can only grow here and starts at 100: registering a pane with 50 leaves it at
// 100, while 150 raises it to 150 for all panes on that side.
void Xojo_Splitter::AddControlBefore(QWidget* item, qint64 minimum)
{
    mBefore.append(item);
    MinBefore = qMax(MinBefore, minimum);
}

void Xojo_Splitter::AddControlAfter(QWidget* item, qint64 minimum)
{
    mAfter.append(item);
    MinAfter = qMax(MinAfter, minimum);
}

bool Xojo_Splitter::Event_MouseDown(int x, int y)
{
    StartX = x;
    StartY = y;
    return true;
}

// Tests the present size, not the size after the step: with a minimum of 100 a pane of 101 allows
// the step and one of 100 refuses it. A side without panes allows shrinking.
bool Xojo_Splitter::sideAllowsShrinking(const QList<QPointer<QWidget>>& items, qint64 minimum,
                                        bool horizontal) const
{
    for (const QPointer<QWidget>& entry : items) {
        const QWidget* item = present(entry);
        const int size = horizontal ? item->width() : item->height();
        if (size <= minimum)
            return false;
    }
    return true;
}

// With no panes the result is the largest int, so the caller's limit has no effect. With panes 80
// and 30 wide, a step of -50 is cut to -30.
int Xojo_Splitter::smallestSize(const QList<QPointer<QWidget>>& items, bool horizontal)
{
    int smallest = std::numeric_limits<int>::max();
    for (const QPointer<QWidget>& item : items)
        smallest = qMin(smallest, qMax(0, horizontal ? item->width() : item->height()));
    return smallest;
}

void Xojo_Splitter::Event_MouseDrag(int x, int y)
{
    // Converts the bar-relative y to the coordinates of the bar's parent. The comparison with the
    // containers' y holds only if they share that parent.
    const int pointer = this->y() + y;
    if (YMaxBoundingContainer && pointer <= YMaxBoundingContainer->y())
        return;
    if (YMinBoundingContainer && pointer >= YMinBoundingContainer->y() + YMinBoundingContainer->height())
        return;

    // A square bar has no drag direction, so nothing moves and only the signal below is sent.
    if (width() != height()) {
        const bool horizontal = width() < height();
        // Grabbed at x 2 and now at x 12, the step is 10: panes before the bar grow by 10, those
        // after it start 10 further right and lose 10 in width, and the bar moves 10, which puts
        // the pointer back at x 2.
        int offset = horizontal ? x - StartX : y - StartY;
        if (offset < 0 && !sideAllowsShrinking(mBefore, MinBefore, horizontal))
            return;
        if (offset > 0 && !sideAllowsShrinking(mAfter, MinAfter, horizontal))
            return;
        // A fast drag is one long step: past the end of a pane the bar would leave the window, out
        // of reach, so the step stops where the smallest pane on the shrinking side has no size left.
        if (offset < 0)
            offset = -qMin(-offset, smallestSize(mBefore, horizontal));
        else if (offset > 0)
            offset = qMin(offset, smallestSize(mAfter, horizontal));

        for (const QPointer<QWidget>& entry : mBefore) {
            QWidget* item = present(entry);
            if (horizontal)
                item->resize(item->width() + offset, item->height());
            else
                item->resize(item->width(), item->height() + offset);
            AnchorLayout::reanchorInParent(item);
        }
        for (const QPointer<QWidget>& entry : mAfter) {
            QWidget* item = present(entry);
            if (horizontal)
                item->setGeometry(item->x() + offset, item->y(), item->width() - offset, item->height());
            else
                item->setGeometry(item->x(), item->y() + offset, item->width(), item->height() - offset);
            AnchorLayout::reanchorInParent(item);
        }
        if (horizontal)
            move(this->x() + offset, this->y());
        else
            move(this->x(), this->y() + offset);
        AnchorLayout::reanchorInParent(this);
    }
    // Also sent for a step of 0; the refused steps above return before reaching it.
    emit SplitterMoved(this);
}

void Xojo_Splitter::mousePressEvent(QMouseEvent* event)
{
    guardedEvent("Xojo_Splitter::mousePressEvent", [&] {
        const QPoint position = event->position().toPoint();
        if (Event_MouseDown(position.x(), position.y()))
            event->accept();
    });
}

void Xojo_Splitter::mouseMoveEvent(QMouseEvent* event)
{
    guardedEvent("Xojo_Splitter::mouseMoveEvent", [&] {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        const QPoint position = event->position().toPoint();
        Event_MouseDrag(position.x(), position.y());
    });
}

void Xojo_Splitter::enterEvent(QEnterEvent*)
{
    guardedEvent("Xojo_Splitter::enterEvent",
                 [&] { setCursor(width() < height() ? Qt::SizeHorCursor : Qt::SizeVerCursor); });
}

void Xojo_Splitter::leaveEvent(QEvent*)
{
    guardedEvent("Xojo_Splitter::leaveEvent", [&] { unsetCursor(); });
}

void Xojo_Splitter::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "Xojo_Splitter::paintEvent", [&] {
        // At least one pixel each way, since QPainter cannot paint on an empty image.
        QImage picture(qMax(1, width()), qMax(1, height()), QImage::Format_ARGB32_Premultiplied);
        picture.fill(kBarColor);
        {
            QPainter offscreen(&picture);
            if (!DragImage.isNull()) {
                // Centred, truncated toward zero; a larger image hangs over the edges.
                const int left = int((width() - DragImage.width()) * 0.5);
                const int top = int((height() - DragImage.height()) * 0.5);
                offscreen.drawPixmap(left, top, DragImage);
            }
            // The painter lives only until the end of this block, so a receiver must draw during
            // the signal and not keep the pointer. The block ends it before the picture is copied
            // to the widget.
            emit Paint(&offscreen);
        }
        QPainter painter(this);
        painter.drawImage(0, 0, picture);
    });
}

void Xojo_Splitter::showEvent(QShowEvent* event)
{
    guardedEvent("Xojo_Splitter::showEvent", [&] {
        QWidget::showEvent(event);
        if (!mOpened) {
            // Set before the signal, so Opening is sent once even if a receiver hides and shows
            // the bar again.
            mOpened = true;
            emit Opening();
        }
    });
}
