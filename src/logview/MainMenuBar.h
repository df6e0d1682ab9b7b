#pragma once

#include <QHash>
#include <QMenuBar>
#include <functional>

class QAction;
class QMenu;

// The application's menu bar: File, Edit, Regex and Help. Its items are named; the window that
// shows the bar registers a handler per item name, and choosing an item runs the handler
// registered under its name. Edit items without a handler go to the focused control's own
// handler of the same name, else act on the focused text control, and are enabled only where
// they can act. The bar itself holds no logic.
class MainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    explicit MainMenuBar(QWidget* parent = nullptr);

    using Handler = std::function<bool(qint64 index)>;

    // Registers the handler of an item name; a later registration replaces an earlier one.
    void AddMenuHandler(const QString& itemName, Handler handler);
    // Runs the handler registered under the item's name; false when none handled it.
    bool dispatch(const QString& itemName, qint64 index = 0);

    // A menu or item of the bar by name ("FileMenu", "HelpAbout", ...), or nullptr.
    QAction* Child(const QString& name) const;

private:
    QMenu* addNamedMenu(const QString& name, const QString& text);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text,
                     const QKeySequence& shortcut = {});

    QHash<QString, Handler> mHandlers;
};
