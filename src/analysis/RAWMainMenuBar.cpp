#include "analysis/RAWMainMenuBar.h"

#include "platform/widgets/EditCommands.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAction>
#include <QMenu>

namespace {

const QStringList kEditItems = {QStringLiteral("EditUndo"),  QStringLiteral("EditCut"),
                                QStringLiteral("EditCopy"),  QStringLiteral("EditPaste"),
                                QStringLiteral("EditClear"), QStringLiteral("EditSelectAll")};

} // namespace

RAWMainMenuBar::RAWMainMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("RAWMainMenuBar"));

    QMenu* file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("FileLoadSearch"), QStringLiteral("Load Search"));
    addItem(file, QStringLiteral("FileSaveSearch"), QStringLiteral("Save Search"));
    file->addSeparator()->setObjectName(QStringLiteral("FileOpExitSeparator"));
    addItem(file, QStringLiteral("FileQuit"), QStringLiteral("Close"));

    QMenu* edit = addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    addItem(edit, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    edit->addSeparator()->setObjectName(QStringLiteral("EditSeparator1"));
    addItem(edit, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    addItem(edit, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(edit, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    addItem(edit, QStringLiteral("EditClear"), QStringLiteral("&Delete"));
    edit->addSeparator()->setObjectName(QStringLiteral("EditSeparator2"));
    addItem(edit, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"),
            QKeySequence(Qt::CTRL | Qt::Key_A));
    EditCommands::keepEnabled(edit);

    QMenu* format = addNamedMenu(QStringLiteral("FMenu"), QStringLiteral("Format"));
    addItem(format, QStringLiteral("FontMenuItem"), QStringLiteral("Font"));

    QMenu* variables = addNamedMenu(QStringLiteral("VariablesMenu"), QStringLiteral("Variables"));
    addItem(variables, QStringLiteral("VariableTableMenuItem"), QStringLiteral("Table"));
    addItem(variables, QStringLiteral("VariablesMacroEditor"), QStringLiteral("Macro Editor"), {}, 1);
    addItem(variables, QStringLiteral("ReportEditor"), QStringLiteral("Report Editor"));

    addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
}

void RAWMainMenuBar::AddMenuHandler(const QString& itemName, Handler handler)
{
    mHandlers.insert(itemName, std::move(handler));
    if (QAction* item = Child(itemName))
        item->setEnabled(true);
}

void RAWMainMenuBar::setItemAvailable(const QString& itemName, bool available)
{
    if (QAction* item = Child(itemName))
        item->setEnabled(available && (mHandlers.contains(itemName) || kEditItems.contains(itemName)));
}

bool RAWMainMenuBar::dispatch(const QString& itemName, qint64 index)
{
    const auto found = mHandlers.constFind(itemName);
    if (found != mHandlers.constEnd() && found.value()) {
        // A copy: the command may close the window that owns this bar.
        const Handler handler = found.value();
        if (handler(index))
            return true;
    }
    // The standard Edit items that no handler takes act on this window's focused text control.
    QWidget* owner = window();
    return MenuHandlers::dispatch(itemName, owner && owner->focusWidget() ? owner->focusWidget() : owner);
}

QAction* RAWMainMenuBar::Child(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == name)
            return action;
    return nullptr;
}

QAction* RAWMainMenuBar::Child(const QString& name, qint64 index) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == name && action->property("skelvaneMenuIndex").toLongLong() == index)
            return action;
    return nullptr;
}

QMenu* RAWMainMenuBar::addNamedMenu(const QString& name, const QString& text)
{
    QMenu* menu = addMenu(text);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* RAWMainMenuBar::addItem(QMenu* menu, const QString& name, const QString& text,
                                 const QKeySequence& shortcut, qint64 index)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    action->setProperty("skelvaneMenuIndex", index);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    // Until the window binds a command, the item does nothing and says so by being disabled.
    action->setEnabled(kEditItems.contains(name));
    guardedConnect(action, &QAction::triggered, this, QStringLiteral("RAWMainMenuBar::") + name,
                   [this, name, index] { dispatch(name, index); });
    return action;
}
