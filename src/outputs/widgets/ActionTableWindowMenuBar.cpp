/*
 * Builds the menus from one table and keeps every menu and item under its name. Handlers are
 * looked up by name only when an item is chosen, so a window may bind or replace them after the
 * bar is built.
 */
#include "outputs/widgets/ActionTableWindowMenuBar.h"

#include "platform/widgets/EventGuard.h"

#include <QMenu>

// A menu has to stand before the items that name it: the constructor looks the name up among the
// menus made so far, and a name not found gives a null pointer on which addAction is then called.
const ActionTableWindowMenuBar::Item ActionTableWindowMenuBar::kItems[] = {
    {"FileMenu", "&File", nullptr},
    {"GenerateHtmlMenuItem", "Generate HTML", "FileMenu"},
    {"GenerateCSVMenuItem1", "Save CSV", "FileMenu"},
    {"FileSaveHTML", "Save HTML", "FileMenu"},
    {"HelpMenu", "&Help", nullptr},
};

ActionTableWindowMenuBar::ActionTableWindowMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("ActionTableWindowMenuBar"));
    QHash<QString, QMenu*> menus;
    for (const Item& item : kItems) {
        const QString name = QString::fromLatin1(item.name);
        const QString text = QString::fromUtf8(item.text);
        QAction* action = nullptr;
        if (!item.menu) {
            QMenu* menu = addMenu(text);
            menu->setObjectName(name);
            menus.insert(name, menu);
            action = menu->menuAction();
        } else {
            action = menus.value(QString::fromLatin1(item.menu))->addAction(text);
            connect(action, &QAction::triggered, this,
                    EventGuard::wrap(QStringLiteral("ActionTableWindowMenuBar::") + name,
                                     [this, name] { dispatch(name); }));
        }
        action->setObjectName(name);
        action->setShortcut(QKeySequence());
        mActions.insert(name, action);
    }
}

void ActionTableWindowMenuBar::AddMenuHandler(const QString& itemName, Handler handler)
{
    mHandlers.insert(itemName, std::move(handler));
}

bool ActionTableWindowMenuBar::dispatch(const QString& itemName, qint64 index)
{
    const auto handler = mHandlers.constFind(itemName);
    // The handler's own answer is passed on. A triggered item calls this with index 0 and drops
    // the answer.
    return handler != mHandlers.constEnd() && (*handler)(index);
}

QAction* ActionTableWindowMenuBar::Child(const QString& name) const
{
    return mActions.value(name);
}
