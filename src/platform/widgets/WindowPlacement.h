#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

// Every window of the system opens centred on the main screen.
namespace WindowPlacement {
void centerOnMainScreen(QWidget* window);
// Gives a window its frame: the flags, its first size, and the size limits every window shares
// (64 by 64 up to 32000 by 32000).
void setUpFrame(QWidget* window, Qt::WindowFlags flags, QSize size);

// Where two windows stand when the second opens beside the first: their frames' top-left corners.
struct SideBySide
{
    QPoint first;
    QPoint second;
};
// Puts a frame of the given size beside the frame first, gap apart, within area, on the side with
// more room and at first's top (kept inside the area). Where that side is too narrow, the first
// window, if it may move, moves over as far as needed and the area allows; where the area cannot
// hold both, the second stands as close to the first as it fits.
SideBySide besideEachOther(const QRect& area, const QRect& first, QSize size, int gap, bool firstMayMove);

// The frame of a window of its own: a title, the close box and the minimise and maximise buttons.
inline constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
} // namespace WindowPlacement
