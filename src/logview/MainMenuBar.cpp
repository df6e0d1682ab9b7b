#include "logview/MainMenuBar.h"

#include "platform/widgets/EditCommands.h"

#include <QAction>
#include <QMenu>

MainMenuBar::MainMenuBar(QWidget* parent)
    : NamedMenuBar(QStringLiteral("MainMenuBar"), UnboundItems::Enabled, parent)
{
    QMenu* file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("openFileMenuItem"), QStringLiteral("Open"),
            QKeySequence(Qt::CTRL | Qt::Key_O));
    addItem(file, QStringLiteral("reloadMenuItem"), QStringLiteral("Reload"),
            QKeySequence(Qt::CTRL | Qt::Key_R));
    addItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q))
        ->setMenuRole(QAction::QuitRole);

    QMenu* edit = addStandardEditMenu();
    // Plain items: Preferences stays last in Edit and About in Help, never moved to an
    // application menu.
    addItem(edit, QStringLiteral("PreferencesEditMenuItem"), QStringLiteral("Preferences"))
        ->setMenuRole(QAction::NoRole);
    // The standard Edit items act on the focused text control and are enabled where they can.
    EditCommands::keepEnabled(edit);

    QMenu* regex = addNamedMenu(QStringLiteral("RegexMenu"), QStringLiteral("&Regex"));
    addItem(regex, QStringLiteral("NewRegexMenuItem"), QStringLiteral("New Regex Analysis"),
            QKeySequence(Qt::CTRL | Qt::Key_N));

    QMenu* help = addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    addItem(help, QStringLiteral("HelpAbout"), QStringLiteral("About"))->setMenuRole(QAction::NoRole);
}
