#pragma once

#include <QString>
#include <functional>

class QAction;
class QContextMenuEvent;
class QMenu;
class QWidget;

namespace ContextMenuPopup {

// Builds a menu for a right click on owner and pops it up: construct fills it at the click's
// place in owner and answers whether there is anything to show; chosen runs, under the guard
// named where, for the item picked. A popup, not exec(): the menu never runs a nested event loop.
void show(QWidget* owner, const QContextMenuEvent* event,
          const std::function<bool(QMenu*, qint64 x, qint64 y)>& construct,
          std::function<void(QAction*)> chosen, const QString& where);

} // namespace ContextMenuPopup
