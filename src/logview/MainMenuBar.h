#pragma once

#include <QHash>
#include <QMenuBar>
#include <functional>

class QAction;

// The menu bar of the application and the main window: File, Edit, Regex and Help. Its items
// are named; a window registers a handler per item name, and choosing an item runs the handler
// registered under its name. The bar itself holds no logic.
class MainMenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit MainMenuBar(QWidget* parent = nullptr);

    using Handler = std::function<bool(qint64 index)>;

    // Registers the handler of an item name; a later registration replaces an earlier one.
    void AddMenuHandler(const QString& itemName, Handler handler);
    void clearMenuHandlers() { mHandlers.clear(); }
    // Runs the handler registered under the item's name; false when none is registered.
    bool dispatch(const QString& itemName, qint64 index = 0);

    // A menu or item of the bar by name (menus are found by the names "FileMenu" and so on).
    QAction* Child(const QString& name) const;
    QMenu* menuNamed(const QString& name) const;
    // The item names of one menu, in order.
    QStringList itemNames(const QString& menuName) const;

    static QKeySequence shortcutFor(const QString& text);

private:
    void FileMenu();
    void EditMenu();
    void RegexMenu();
    void HelpMenu();
    QMenu* addNamedMenu(const QString& name, const QString& text);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut);
    // The standard Edit items act on the focused text control, as the framework's would.
    void runStandardEdit(const QString& itemName);

    QHash<QString, Handler> mHandlers;
};
