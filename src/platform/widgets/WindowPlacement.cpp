/*
 * Centres a window on the primary screen and gives it its frame settings, keeping nothing between
 * calls.
 */
#include "platform/widgets/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void centerOnMainScreen(QWidget* window)
{
    if (!window)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out system panels such as a taskbar, so the window is centred in
    // what they leave.
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

void setUpFrame(QWidget* window, Qt::WindowFlags flags, QSize size)
{
    window->setWindowFlags(flags);
    window->resize(size);
    window->setMinimumSize(64, 64);
    window->setMaximumSize(32000, 32000);
}

} // namespace WindowPlacement
