/*
 * Builds menus whose items are tied to their handlers by nothing but a name string. addItem
 * connects an item's triggered signal to dispatch, which tries the handler stored under that name
 * and then hands the name to MenuHandlers with the focused widget of the bar's window. With
 * unbound items disabled, order matters: addItem sets the enabled state without looking at
 * mHandlers, so an item must exist before AddMenuHandler can enable it.
 */
#include "platform/widgets/NamedMenuBar.h"

#include "platform/widgets/EditCommands.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAction>
#include <QMenu>

namespace {

// Dynamic property that tells apart items sharing one name. An action that never got it reads as
// index 0, because an invalid QVariant converts to 0.
const char* const kIndexProperty = "skelvaneMenuIndex";

} // namespace

NamedMenuBar::NamedMenuBar(const QString& objectName, UnboundItems unbound, QWidget* parent)
    : QMenuBar(parent), mUnbound(unbound)
{
    // Set before any item is added, since addItem builds its connection label from it.
    setObjectName(objectName);
}

void NamedMenuBar::AddMenuHandler(const QString& itemName, Handler handler)
{
    mHandlers.insert(itemName, std::move(handler));
    if (mUnbound == UnboundItems::Disabled)
        if (QAction* item = Child(itemName))
            item->setEnabled(true);
}

bool NamedMenuBar::dispatch(const QString& itemName, qint64 index)
{
    const auto found = mHandlers.constFind(itemName);
    // An empty function stored under the name counts as no handler and falls through to
    // MenuHandlers.
    if (found != mHandlers.constEnd() && found.value()) {
        // A copy: the handler may close the window that owns this bar.
        const Handler handler = found.value();
        // A handler that returns false passes the item on to the code below, which still uses this
        // bar. One that destroys the bar must therefore return true; nothing of the bar is touched
        // after that.
        if (handler(index))
            return true;
    }
    // The bar's own window decides: another window may have the application's focus.
    QWidget* owner = window();
    return MenuHandlers::dispatch(itemName, owner && owner->focusWidget() ? owner->focusWidget() : owner);
}

QAction* NamedMenuBar::Child(const QString& name) const
{
    // The search is recursive, so it reaches actions owned by the menus as well as by the bar.
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

QAction* NamedMenuBar::Child(const QString& name, qint64 index) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == name && action->property(kIndexProperty).toLongLong() == index)
            return action;
    return nullptr;
}

QMenu* NamedMenuBar::addNamedMenu(const QString& name, const QString& text)
{
    QMenu* menu = addMenu(text);
    menu->setObjectName(name);
    // Child looks only at actions, so the menu's own action needs the name too for the menu to be
    // found.
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* NamedMenuBar::addItem(QMenu* menu, const QString& name, const QString& text,
                               const QKeySequence& shortcut, qint64 index)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setProperty(kIndexProperty, index);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Until the window binds a command, the item does nothing and says so by being disabled;
    // the standard Edit items always have the focused text control to act on.
    if (mUnbound == UnboundItems::Disabled)
        action->setEnabled(EditCommands::commandOf(name).has_value());
    // name and index are captured by value because the references and arguments are gone by the
    // time the item is chosen.
    guardedConnect(action, &QAction::triggered, this, objectName() + QStringLiteral("::") + name,
                   [this, name, index] { dispatch(name, index); });
    return action;
}

QMenu* NamedMenuBar::addStandardEditMenu()
{
    QMenu* edit = addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    // Key_unknown stands for no shortcut; another key is combined with Ctrl, so Key_Z gives
    // Ctrl+Z. Separators get their name as well, which lets Child find them.
    for (const EditCommands::MenuElement& element : EditCommands::standardMenu()) {
        const QString name = QString::fromLatin1(element.name);
        if (element.isSeparator())
            edit->addSeparator()->setObjectName(name);
        else
            addItem(edit, name, QString::fromUtf8(element.caption),
                    element.shortcutKey == Qt::Key_unknown ? QKeySequence()
                                                           : QKeySequence(Qt::CTRL | element.shortcutKey));
    }
    return edit;
}
