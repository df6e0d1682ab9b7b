/*
 * Checks the frame of the program: the menu bar with its menus and items, and the main window that
 * carries the bar and reads the command line. Both are shared objects reached through instance(),
 * which returns the same pointer on repeated calls. Items are looked up by name and triggered
 * directly, without opening a menu.
 */
#include "AboutWindow.h"
#include "MainMenuBar.h"
#include "MainWindowPreferencesState.h"
#include "mainWindow.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

TEST(MainMenuBar, MenusAndItemsByName)
{
    MainMenuBar* bar = MainMenuBar::instance();
    EXPECT_EQ(MainMenuBar::instance(), bar);
    QStringList menus;
    for (QAction* action : bar->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Regex", "&Help"}));
    struct Case
    {
        const char* name;
        const char* text;
        QKeySequence shortcut;
    };
    // The ampersand marks the mnemonic letter and is part of the compared text; an empty
    // QKeySequence means that the item has no shortcut.
    const Case cases[] = {
        {"openFileMenuItem", "Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"reloadMenuItem", "Reload", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"FileQuit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"EditClear", "&Delete", QKeySequence()},
        {"EditSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {"PreferencesEditMenuItem", "Preferences", QKeySequence()},
        {"NewRegexMenuItem", "New Regex Analysis", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"HelpAbout", "About", QKeySequence()},
    };
    for (const Case& c : cases) {
        QAction* item = bar->item(QString::fromLatin1(c.name));
        // Fatal rather than an EXPECT, because item is dereferenced next.
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(item->shortcut(), c.shortcut) << c.name;
    }
    EXPECT_NE(bar->item(QStringLiteral("EditSeparator1")), nullptr);
}

TEST(mainWindow, OpensOnceWithTheMenuBarAndStoresTheCommandLine)
{
    mainWindow* window = mainWindow::instance();
    EXPECT_EQ(mainWindow::instance(), window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane"));
    EXPECT_EQ(window->menuBar(), MainMenuBar::instance());
    // show() is not called in this test: obtaining the window also opens it.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(MainWindowPreferencesState::existingInstance(), MainWindowPreferencesState::getInstance());

    // The options are recognised by their prefix, here with --rgx before --log and an unknown one
    // between them. The value is everything after the equals sign, so the blank in /tmp/a b.xml
    // survives.
    window->processCommandLine({QStringLiteral("skelvane"), QStringLiteral("--rgx=/tmp/a b.xml"),
                                QStringLiteral("--other"), QStringLiteral("--log=/var/log/x.log")});
    EXPECT_EQ(window->commandLineLogPath(), QStringLiteral("/var/log/x.log"));
    EXPECT_EQ(window->commandLineRgxPath(), QStringLiteral("/tmp/a b.xml"));

    // Help > About shows the one About box.
    MainMenuBar::instance()->item(QStringLiteral("HelpAbout"))->trigger();
    AboutWindow* about = AboutWindow::instance();
    EXPECT_TRUE(about->isVisible());
    MainMenuBar::instance()->item(QStringLiteral("HelpAbout"))->trigger();
    EXPECT_EQ(AboutWindow::instance(), about);
    delete about;

    // Deleting the window must also clear the shared pointer; existingInstance() then reports null
    // instead of opening another window.
    delete window;
    EXPECT_EQ(mainWindow::existingInstance(), nullptr);
}
