#pragma once

#include <QString>
#include <functional>

class QWidget;

// Menu commands by item name: a control or window registers a handler under a menu item's name
// ("EditCopy"), and a menu item dispatches to the handler of the focused control, then of its
// parents up to its window. A handler answers whether it handled the command.
namespace MenuHandlers {
using Handler = std::function<bool()>;

// The handler lives as long as owner; a second registration under the same name replaces the first.
void add(QWidget* owner, const QString& itemName, Handler handler);
// Whether owner has a handler under that name.
bool has(const QWidget* owner, const QString& itemName);
// Runs the first handler that handles the command, from start (or the focused widget) upwards.
// A standard Edit command that no handler takes acts on start itself when it is a text control.
bool dispatch(const QString& itemName, QWidget* start = nullptr);
} // namespace MenuHandlers
