#include "platform/widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace WindowPlacement {

void centerOnMainScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

SideBySide besideEachOther(const QRect& area, const QRect& first, QSize size, int gap, bool firstMayMove)
{
    const int roomRight = area.right() - first.right();
    const int roomLeft = first.left() - area.left();
    int firstLeft = first.left();
    int secondLeft = 0;
    if (roomRight >= roomLeft) {
        const int mostLeft = area.right() + 1 - size.width() - gap - first.width();
        if (firstMayMove && firstLeft > mostLeft)
            firstLeft = std::max(mostLeft, area.left());
        secondLeft = std::min(firstLeft + first.width() + gap, area.right() + 1 - size.width());
    } else {
        const int leastLeft = area.left() + size.width() + gap;
        if (firstMayMove && firstLeft < leastLeft)
            firstLeft = std::min(leastLeft, area.right() + 1 - first.width());
        secondLeft = std::max(firstLeft - gap - size.width(), area.left());
    }
    secondLeft = std::max(secondLeft, area.left());
    const int secondTop =
        std::clamp(first.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {QPoint(firstLeft, first.top()), QPoint(secondLeft, secondTop)};
}

void setUpFrame(QWidget* window, Qt::WindowFlags flags, QSize size)
{
    window->setWindowFlags(flags);
    window->resize(size);
    window->setMinimumSize(64, 64);
    window->setMaximumSize(32000, 32000);
}

} // namespace WindowPlacement
