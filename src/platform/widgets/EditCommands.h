#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <span>

class QAction;
class QMenu;
class QWidget;

// The standard Edit commands (the items named "EditUndo", "EditCut", "EditCopy", "EditPaste",
// "EditClear" and "EditSelectAll") acting on a text control: a line edit, a text or plain-text
// edit (the HTML viewer is one), or the line edit inside an editable combo box or a spin box.
// Qt's controls answer these commands only through their own shortcuts, so a command chosen from
// a menu comes here. The clipboard is the modal service's.
namespace EditCommands {

enum class Command { Undo, Cut, Copy, Paste, Clear, SelectAll };

// One element of the standard Edit menu, in menu order: an item with its caption, the letter of
// its command-key shortcut (none: Qt::Key_unknown) and its command, or a separator (caption "-",
// no command).
struct MenuElement
{
    const char* name;
    const char* caption;
    Qt::Key shortcutKey;
    std::optional<Command> command;

    bool isSeparator() const { return !command; }
};
// Undo, a separator, Cut, Copy, Paste, Delete, a separator, Select All.
std::span<const MenuElement> standardMenu();

// The command of a standard Edit item name, or none.
std::optional<Command> commandOf(const QString& itemName);

// Whether the command would change something on the widget: Undo with an edit to take back, Cut
// and Delete with a selection in a writable control, Copy with a selection (never from a password
// field), Paste with clipboard text in a writable control, Select All with text. False for a
// widget that is no text control.
bool canAct(Command command, QWidget* widget);
// Runs the command on the widget when it can act; answers whether it did.
bool act(Command command, QWidget* widget);

// Enables each of the menu's actions named after a standard Edit item where its command can act,
// now and every time the menu is about to show: on target when one is given, else on the focused
// widget of the window the menu belongs to.
void keepEnabled(QMenu* menu, QWidget* target = nullptr);
void updateEnabled(QMenu* menu, QWidget* target = nullptr);

} // namespace EditCommands
