#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <functional>

class QAction;
class QMenu;

// A menu bar whose menus and items are found and bound by name. The window that shows the bar
// registers a handler per item name; choosing an item runs the handler registered under its
// name, and the standard Edit items that no handler takes act on the focused text control of
// the bar's own window. The bar itself holds no logic.
class NamedMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    using Handler = std::function<bool(qint64 index)>;

    // Whether an item with no handler is shown enabled or disabled.
    enum class UnboundItems { Enabled, Disabled };

    // Registers the handler of an item name, replacing an earlier one. With unbound items
    // disabled, the item becomes enabled.
    void AddMenuHandler(const QString& itemName, Handler handler);
    // Runs the handler registered under the item's name; false when nothing handled it.
    bool dispatch(const QString& itemName, qint64 index = 0);

    // A menu or item anywhere in the bar by name, or none.
    QAction* Child(const QString& name) const;
    // The item of that name and index.
    QAction* Child(const QString& name, qint64 index) const;

protected:
    NamedMenuBar(const QString& objectName, UnboundItems unbound, QWidget* parent);

    QMenu* addNamedMenu(const QString& name, const QString& text);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut = {},
                     qint64 index = 0);
    // The standard Edit menu: Undo, Cut, Copy, Paste, Delete and Select All with their separators.
    // The caller adds its own items and then keeps the standard ones enabled where they can act.
    QMenu* addStandardEditMenu();

    bool hasHandler(const QString& itemName) const { return mHandlers.contains(itemName); }

private:
    QHash<QString, Handler> mHandlers;
    UnboundItems mUnbound;
};
