#include "MainMenuBar.h"

#include "EventGuard.h"
#include "MenuHandlers.h"
#include "UIThread.h"

#include <QAction>
#include <QMenu>

QPointer<MainMenuBar> MainMenuBar::sInstance;

MainMenuBar* MainMenuBar::instance()
{
    UIThread::check(QStringLiteral("MainMenuBar"));
    if (!sInstance)
        sInstance = new MainMenuBar();
    return sInstance;
}

MainMenuBar::MainMenuBar()
{
    setObjectName(QStringLiteral("MainMenuBar"));

    mFileMenu = addMenu(QStringLiteral("&File"));
    mFileMenu->setObjectName(QStringLiteral("FileMenu"));
    mFileMenu->menuAction()->setObjectName(QStringLiteral("FileMenu"));
    addItem(mFileMenu, QStringLiteral("openFileMenuItem"), QStringLiteral("Open"),
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(mFileMenu, QStringLiteral("reloadMenuItem"), QStringLiteral("Reload"),
            QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction* quit = addItem(mFileMenu, QStringLiteral("FileQuit"), QStringLiteral("&Quit"),
                            QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    mEditMenu = addMenu(QStringLiteral("&Edit"));
    mEditMenu->setObjectName(QStringLiteral("EditMenu"));
    mEditMenu->menuAction()->setObjectName(QStringLiteral("EditMenu"));
    addItem(mEditMenu, QStringLiteral("EditUndo"), QStringLiteral("&Undo"),
            QKeySequence(Qt::CTRL | Qt::Key_Z));
    mEditMenu->addSeparator()->setObjectName(QStringLiteral("EditSeparator1"));
    addItem(mEditMenu, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    addItem(mEditMenu, QStringLiteral("EditCopy"), QStringLiteral("&Copy"),
            QKeySequence(Qt::CTRL | Qt::Key_C));
    addItem(mEditMenu, QStringLiteral("EditPaste"), QStringLiteral("&Paste"),
            QKeySequence(Qt::CTRL | Qt::Key_V));
    addItem(mEditMenu, QStringLiteral("EditClear"), QStringLiteral("&Delete"));
    mEditMenu->addSeparator()->setObjectName(QStringLiteral("EditSeparator2"));
    addItem(mEditMenu, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"),
            QKeySequence(Qt::CTRL | Qt::Key_A));
    // The edit commands go to the focused control's handlers of the same name.
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        dispatchToFocus(item(QString::fromLatin1(name)));
    addItem(mEditMenu, QStringLiteral("PreferencesEditMenuItem"), QStringLiteral("Preferences"))
        ->setMenuRole(QAction::PreferencesRole);

    mRegexMenu = addMenu(QStringLiteral("&Regex"));
    mRegexMenu->setObjectName(QStringLiteral("RegexMenu"));
    mRegexMenu->menuAction()->setObjectName(QStringLiteral("RegexMenu"));
    addItem(mRegexMenu, QStringLiteral("NewRegexMenuItem"), QStringLiteral("New Regex Analysis"),
            QKeySequence(Qt::CTRL | Qt::Key_N));

    mHelpMenu = addMenu(QStringLiteral("&Help"));
    mHelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    mHelpMenu->menuAction()->setObjectName(QStringLiteral("HelpMenu"));
    addItem(mHelpMenu, QStringLiteral("HelpAbout"), QStringLiteral("About"))->setMenuRole(QAction::AboutRole);
}

void MainMenuBar::dispatchToFocus(QAction* action)
{
    const QString name = action->objectName();
    connect(
        action, &QAction::triggered, this,
        EventGuard::wrap(QStringLiteral("MainMenuBar::") + name, [name] { MenuHandlers::dispatch(name); }));
}

QAction* MainMenuBar::addItem(QMenu* menu, const QString& name, const QString& text,
                              const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* MainMenuBar::item(const QString& name) const
{
    for (QAction* action : findChildren<QAction*>()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}
