#pragma once

#include <QSize>
#include <Qt>

class QWidget;

// Every window of the system opens centred on the main screen.
namespace WindowPlacement {
void centerOnMainScreen(QWidget* window);
// Gives a window its frame: the flags, its first size, and the size limits every window shares
// (64 by 64 up to 32000 by 32000).
void setUpFrame(QWidget* window, Qt::WindowFlags flags, QSize size);

// The frame of a window of its own: a title, the close box and the minimise and maximise buttons.
inline constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
} // namespace WindowPlacement
