#include "logview/MainMenuBar.h"

#include "platform/widgets/EditCommands.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAction>
#include <QMenu>

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenuBar"));

    QMenu* file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("openFileMenuItem"), QStringLiteral("Open"),
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(file, QStringLiteral("reloadMenuItem"), QStringLiteral("Reload"),
            QKeySequence(Qt::CTRL | Qt::Key_R));
    addItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q))
        ->setMenuRole(QAction::QuitRole);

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
    addItem(edit, QStringLiteral("PreferencesEditMenuItem"), QStringLiteral("Preferences"))
        ->setMenuRole(QAction::PreferencesRole);
    // The standard Edit items act on the focused text control and are enabled where they can.
    EditCommands::keepEnabled(edit);

    QMenu* regex = addNamedMenu(QStringLiteral("RegexMenu"), QStringLiteral("&Regex"));
    addItem(regex, QStringLiteral("NewRegexMenuItem"), QStringLiteral("New Regex Analysis"),
            QKeySequence(Qt::CTRL | Qt::Key_N));

    QMenu* help = addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    addItem(help, QStringLiteral("HelpAbout"), QStringLiteral("About"))->setMenuRole(QAction::AboutRole);
}

void MainMenuBar::AddMenuHandler(const QString& itemName, Handler handler)
{
    mHandlers.insert(itemName, std::move(handler));
}

bool MainMenuBar::dispatch(const QString& itemName, qint64 index)
{
    const auto found = mHandlers.constFind(itemName);
    if (found != mHandlers.constEnd() && found.value()) {
        // A copy: the handler may close the window that owns this bar.
        const Handler handler = found.value();
        if (handler(index))
            return true;
    }
    // The bar's own window decides: another window may have the application's focus.
    QWidget* owner = window();
    return MenuHandlers::dispatch(itemName, owner && owner->focusWidget() ? owner->focusWidget() : owner);
}

QAction* MainMenuBar::Child(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QMenu* MainMenuBar::addNamedMenu(const QString& name, const QString& text)
{
    QMenu* menu = addMenu(text);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* MainMenuBar::addItem(QMenu* menu, const QString& name, const QString& text,
                              const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    guardedConnect(action, &QAction::triggered, this, QStringLiteral("MainMenuBar::") + name,
                   [this, name] { dispatch(name); });
    return action;
}
