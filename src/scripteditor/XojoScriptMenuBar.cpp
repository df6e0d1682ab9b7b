/*
 * Builds the Edit and Help menus once and lends them to each script dialog through a bar widget of
 * that dialog's own. The first instance() call constructs the object, which fills mMenus, and
 * registers its deletion for the application's shutdown. An item's object name does double duty:
 * Child() finds the item by it, and a triggered item passes it to dispatch(), which hands it to
 * MenuHandlers. The menus have no parent widget and belong to mMenus, so closing a dialog destroys
 * its bar but not the menus.
 */
#include "scripteditor/XojoScriptMenuBar.h"

#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/EditCommands.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>

namespace {
XojoScriptMenuBar* gInstance = nullptr;

// Menus are widgets: they must go before the application does.
void releaseInstance()
{
    delete gInstance;
    gInstance = nullptr;
}

// "Cmd+Z" names the platform's command key; a bare letter ("H") takes it too, since the letter
// alone would be typed text in the editor.
QKeySequence keysFor(const QString& shortcutText)
{
    if (shortcutText.isEmpty())
        return {};
    // Qt reads "Ctrl" as the command key on macOS. "Cmd+Z" becomes "Ctrl+Z" and "H" becomes
    // "Ctrl+H", while another text with a plus sign, such as "Shift+F1", passes unchanged.
    QString keys = shortcutText;
    if (keys.startsWith(QLatin1String("Cmd+"), Qt::CaseInsensitive))
        keys = QStringLiteral("Ctrl+") + keys.mid(4);
    else if (!keys.contains(QLatin1Char('+')))
        keys = QStringLiteral("Ctrl+") + keys;
    return QKeySequence(keys);
}
} // namespace

XojoScriptMenuBar* XojoScriptMenuBar::instance()
{
    UIThread::check(QStringLiteral("XojoScriptMenuBar"));
    if (!gInstance) {
        auto bar = std::make_unique<XojoScriptMenuBar>();
        // Reached only when the constructor did not throw, so a half-built bar never gets into
        // gInstance.
        gInstance = bar.release();
        qAddPostRoutine(releaseInstance);
    }
    return gInstance;
}

XojoScriptMenuBar::XojoScriptMenuBar()
{
    setObjectName(QStringLiteral("XojoScriptMenuBar"));
    // The destructor does not run for an object whose constructor throws, so the menus made so far
    // are deleted here.
    try {
        EditMenu();
        HelpMenu();
    } catch (...) {
        qDeleteAll(mMenus);
        mMenus.clear();
        throw;
    }
}

XojoScriptMenuBar::~XojoScriptMenuBar()
{
    qDeleteAll(mMenus);
}

void XojoScriptMenuBar::EditMenu()
{
    const QString menu = QStringLiteral("EditMenu");
    addMenu(menu, QStringLiteral("&Edit"), -1);
    // Qt's letter keys have the codes of the capital letters, so Qt::Key_Z gives "Cmd+Z". An
    // element with Key_unknown gets no shortcut.
    for (const EditCommands::MenuElement& element : EditCommands::standardMenu())
        addItem(menu, QString::fromLatin1(element.name), QString::fromUtf8(element.caption),
                element.shortcutKey == Qt::Key_unknown
                    ? QString()
                    : QStringLiteral("Cmd+") + QChar(char16_t(element.shortcutKey)));
}

void XojoScriptMenuBar::HelpMenu()
{
    const QString menu = QStringLiteral("HelpMenu");
    addMenu(menu, QStringLiteral("&Help"), 1);
    addItem(menu, QStringLiteral("HelpScriptHelp"), QStringLiteral("Script Help"), QStringLiteral("H"));
}

QMenu* XojoScriptMenuBar::addMenu(const QString& name, const QString& caption, qint64 index)
{
    auto* menu = new QMenu(caption);
    // Listed at once, so that the constructor's cleanup also reaches a menu whose items fail to
    // build.
    mMenus.append(menu);
    menu->setObjectName(name);
    QAction* element = menu->menuAction();
    // The menu and its action carry the same name: menuNamed() compares the menu's, Child() the
    // action's.
    element->setObjectName(name);
    element->setProperty("autoEnabled", true);
    if (index >= 0)
        element->setProperty("index", index);
    element->setProperty("shortcutText", QString());
    element->setVisible(true);
    return menu;
}

QMenu* XojoScriptMenuBar::menuNamed(const QString& name) const
{
    for (QMenu* menu : mMenus) {
        if (menu->objectName() == name)
            return menu;
    }
    return nullptr;
}

QAction* XojoScriptMenuBar::addItem(const QString& menuName, const QString& name, const QString& caption,
                                    const QString& shortcutText)
{
    // The menu must have been added before its items.
    QMenu* menu = menuNamed(menuName);
    if (!menu)
        throw NilObjectException(QStringLiteral("The script menu bar has no menu %1").arg(menuName));
    // A caption "-" makes a separator; it keeps no text, which a menu would draw beside the line.
    const bool separator = caption == QLatin1String("-");
    // The menu is the item's parent and deletes it.
    auto* item = new QAction(separator ? QString() : caption, menu);
    item->setObjectName(name);
    item->setProperty("autoEnabled", true);
    item->setVisible(true);
    if (separator) {
        item->setSeparator(true);
    } else {
        item->setProperty("shortcutText", shortcutText);
        item->setShortcut(keysFor(shortcutText));
        guardedConnect(item, &QAction::triggered, this, QStringLiteral("XojoScriptMenuBar::") + name,
                       [name] { dispatch(name); });
    }
    menu->addAction(item);
    return item;
}

QAction* XojoScriptMenuBar::Child(const QString& name) const
{
    for (QMenu* menu : mMenus) {
        if (menu->menuAction()->objectName() == name)
            return menu->menuAction();
        for (QAction* item : menu->actions()) {
            if (item->objectName() == name)
                return item;
        }
    }
    return nullptr;
}

QAction* XojoScriptMenuBar::Child(const QString& name, qint64 index) const
{
    QAction* element = Child(name);
    // An element without the "index" property matches no index, not even 0.
    if (!element || !element->property("index").isValid() || element->property("index").toLongLong() != index)
        return nullptr;
    return element;
}

QList<QMenu*> XojoScriptMenuBar::menus() const
{
    return mMenus;
}

QMenuBar* XojoScriptMenuBar::installInto(QMainWindow* window)
{
    if (!window)
        throw NilObjectException(QStringLiteral("No window to take the script menu bar"));
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("XojoScriptMenuBar"));
    // QMenuBar::addMenu() takes no ownership, which lets several windows show the same menus.
    for (QMenu* menu : mMenus)
        bar->addMenu(menu);
    window->setMenuBar(bar);
    return bar;
}

bool XojoScriptMenuBar::dispatch(const QString& itemName)
{
    // The Edit items no control handles act on the focused text control, as in every window.
    return MenuHandlers::dispatch(itemName);
}
