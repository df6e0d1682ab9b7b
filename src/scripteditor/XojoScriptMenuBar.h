#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

// The script dialog's menu bar: Edit (Undo, Cut, Copy, Paste, Delete, Select All) and Help (Script
// Help). One bar serves every script dialog of the run: each dialog shows the same menus and items
// in a bar widget of its own. Choosing an item runs the handler registered under the item's name
// for the focused control or its window (MenuHandlers); the Edit items fall back to the focused
// text control's standard editing.
class XojoScriptMenuBar : public QObject
{
    Q_OBJECT
public:
    // The shared bar, built on the first call; a bar whose building failed is not kept, so the
    // next call builds again.
    static XojoScriptMenuBar* instance();

    XojoScriptMenuBar();
    ~XojoScriptMenuBar() override;

    // Builds the Edit menu and its eight elements.
    void EditMenu();
    // Builds the Help menu (index 1) and its one item.
    void HelpMenu();

    // An element of the bar by name, anywhere in its menu tree; nullptr when it has none.
    QAction* Child(const QString& name) const;
    // An element by name and index (only the Help menu has one: 1).
    QAction* Child(const QString& name, qint64 index) const;
    QList<QMenu*> menus() const;

    // Gives the window a bar widget showing the shared menus.
    QMenuBar* installInto(QMainWindow* window);

    // Runs a menu command by item name, as choosing the item does.
    static bool dispatch(const QString& itemName);

private:
    QMenu* addMenu(const QString& name, const QString& caption, qint64 index);
    QMenu* menuNamed(const QString& name) const;
    QAction* addItem(const QString& menuName, const QString& name, const QString& caption,
                     const QString& shortcutText);

    QList<QMenu*> mMenus;
};
