#pragma once

#include <QAction>
#include <QMenu>
#include <QWidget>

// Opens the menu over window as the user does and chooses the item; false when it was disabled
// (or there is none), and then nothing is triggered.
inline bool chooseFromMenu(QMenu* menu, QWidget* window, QAction* item)
{
    menu->popup(window->mapToGlobal(QPoint(0, 0)));
    const bool enabled = item && item->isEnabled();
    if (enabled)
        item->trigger();
    menu->hide();
    return enabled;
}
