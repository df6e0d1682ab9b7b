#pragma once

#include <QHash>
#include <QMenuBar>
#include <functional>

class QAction;

// The menu bar of a table window: File ("Generate HTML", "Save CSV", "Save HTML") and an empty
// Help menu, built from one table. Every table window shows the same menus; since a Qt menu bar
// belongs to one window, each window has its own copy of them. No item has a shortcut. A chosen
// item runs the handler its window bound under the item's name.
class ActionTableWindowMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    using Handler = std::function<bool(qint64 index)>;

    struct Item
    {
        const char* name;
        const char* text;
        // The name of the menu the item belongs to; none for a menu of the bar.
        const char* menu;
    };
    // Bar and menus in order.
    static const Item kItems[];

    explicit ActionTableWindowMenuBar(QWidget* parent = nullptr);

    void AddMenuHandler(const QString& itemName, Handler handler);
    // Runs the handler bound to the item; false when there is none or it did not handle it.
    bool dispatch(const QString& itemName, qint64 index = 0);
    // A menu or item of the bar by name, or none.
    QAction* Child(const QString& name) const;

private:
    QHash<QString, QAction*> mActions;
    QHash<QString, Handler> mHandlers;
};
