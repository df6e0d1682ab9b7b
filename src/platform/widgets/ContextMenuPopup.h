#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QContextMenuEvent;
class QMenu;
class QWidget;

namespace ContextMenuPopup {

// Adds an item per caption to the menu, a separator for a caption "-".
void addItems(QMenu* menu, const QStringList& captions);

// Builds a menu for a right click on owner and pops it up: construct fills it at the click's
// place in owner and answers whether there is anything to show; chosen runs, under the guard
// named where, for the item picked. A popup, not exec(): the menu never runs a nested event loop.
void show(QWidget* owner, const QContextMenuEvent* event,
          const std::function<bool(QMenu*, qint64 x, qint64 y)>& construct,
          std::function<void(QAction*)> chosen, const QString& where);

// The same for an owner whose own Event_ConstructContextualMenu and Event_ContextualMenuItemSelected
// build the menu and act on the item.
template <typename Owner> void showFor(Owner* owner, const QContextMenuEvent* event, const QString& where)
{
    show(
        owner, event,
        [owner](QMenu* menu, qint64 x, qint64 y) { return owner->Event_ConstructContextualMenu(menu, x, y); },
        [owner](QAction* action) { owner->Event_ContextualMenuItemSelected(action); }, where);
}

} // namespace ContextMenuPopup
