#pragma once

#include <QHash>
#include <QMenuBar>
#include <functional>

class QAction;
class QMenu;

// The menu bar of an analysis window: File, Edit, Format, Variables and Help, built from one
// fixed table. Items are found and bound by name; an item whose command the window cannot carry
// out (its window is not part of this build yet) is shown disabled. Edit items without a handler
// act on the focused text control.
class RAWMainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    using Handler = std::function<bool(qint64 index)>;

    explicit RAWMainMenuBar(QWidget* parent = nullptr);

    // Binds a command to an item name, replacing an earlier binding; the item is enabled.
    void AddMenuHandler(const QString& itemName, Handler handler);
    // Shows an item enabled or not (an item with no handler is always disabled).
    void setItemAvailable(const QString& itemName, bool available);
    // Runs the command bound to the item; false when nothing handled it.
    bool dispatch(const QString& itemName, qint64 index = 0);

    // A menu or item anywhere in the bar by name, or none.
    QAction* Child(const QString& name) const;
    // The item of that name and index (only "VariablesMacroEditor" has index 1).
    QAction* Child(const QString& name, qint64 index) const;

private:
    QMenu* addNamedMenu(const QString& name, const QString& text);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text, const QKeySequence& shortcut = {},
                     qint64 index = 0);

    QHash<QString, Handler> mHandlers;
};
