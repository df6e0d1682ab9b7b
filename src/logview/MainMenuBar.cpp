#include "MainMenuBar.h"

#include "MsgReport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const QStringList kStandardEditNames = {QStringLiteral("EditUndo"),  QStringLiteral("EditCut"),
                                        QStringLiteral("EditCopy"),  QStringLiteral("EditPaste"),
                                        QStringLiteral("EditClear"), QStringLiteral("EditSelectAll")};

} // namespace

MainMenuBar::MainMenuBar(QWidget* parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    FileMenu();
    EditMenu();
    RegexMenu();
    HelpMenu();
}

QKeySequence MainMenuBar::shortcutFor(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString portable = text;
    portable.replace(QStringLiteral("Cmd+"), QStringLiteral("Ctrl+"), Qt::CaseInsensitive);
    const qsizetype plus = portable.lastIndexOf(u'+');
    if (plus >= 0)
        portable = portable.left(plus + 1) + portable.mid(plus + 1).toUpper();
    return QKeySequence(portable);
}

QMenu* MainMenuBar::addNamedMenu(const QString& name, const QString& text)
{
    QMenu* menu = addMenu(text);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    return menu;
}

QAction* MainMenuBar::addItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut)
{
    QAction* item = nullptr;
    if (text == QLatin1String("-")) {
        item = menu->addSeparator();
    } else {
        item = menu->addAction(text);
        item->setShortcut(shortcutFor(shortcut));
        if (kStandardEditNames.contains(name)) {
            connect(item, &QAction::triggered, this, [this, name]() { runStandardEdit(name); });
        } else {
            connect(item, &QAction::triggered, this, [this, name]() { dispatch(name, 0); });
        }
    }
    item->setObjectName(name);
    return item;
}

void MainMenuBar::FileMenu()
{
    QMenu* menu = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(menu, QStringLiteral("openFileMenuItem"), QStringLiteral("Open"), QStringLiteral("Cmd+O"));
    addItem(menu, QStringLiteral("reloadMenuItem"), QStringLiteral("Reload"), QStringLiteral("Cmd+R"));
    addItem(menu, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Cmd+Q"));
}

void MainMenuBar::EditMenu()
{
    QMenu* menu = addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    addItem(menu, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QStringLiteral("Cmd+Z"));
    addItem(menu, QStringLiteral("EditSeparator1"), QStringLiteral("-"), {});
    addItem(menu, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Cmd+X"));
    addItem(menu, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Cmd+C"));
    addItem(menu, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Cmd+V"));
    addItem(menu, QStringLiteral("EditClear"), QStringLiteral("&Delete"), {});
    addItem(menu, QStringLiteral("EditSeparator2"), QStringLiteral("-"), {});
    addItem(menu, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("Cmd+A"));
    addItem(menu, QStringLiteral("PreferencesEditMenuItem"), QStringLiteral("Preferences"), {});
}

void MainMenuBar::RegexMenu()
{
    QMenu* menu = addNamedMenu(QStringLiteral("RegexMenu"), QStringLiteral("&Regex"));
    addItem(menu, QStringLiteral("NewRegexMenuItem"), QStringLiteral("New Regex Analysis"), QStringLiteral("Cmd+n"));
}

void MainMenuBar::HelpMenu()
{
    QMenu* menu = addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    addItem(menu, QStringLiteral("HelpAbout"), QStringLiteral("About"), {});
}

void MainMenuBar::AddMenuHandler(const QString& itemName, Handler handler)
{
    mHandlers.insert(itemName, std::move(handler));
}

bool MainMenuBar::dispatch(const QString& itemName, qint64 index)
{
    const auto found = mHandlers.constFind(itemName);
    if (found == mHandlers.constEnd() || !*found)
        return false;
    try {
        return (*found)(index);
    } catch (const std::exception& e) {
        MsgReport::note(QStringLiteral("MainMenuBar"), itemName, QString::fromUtf8(e.what()));
        return false;
    }
}

QMenu* MainMenuBar::menuNamed(const QString& name) const
{
    for (QAction* action : actions()) {
        if (action->objectName() == name)
            return action->menu();
    }
    return nullptr;
}

QAction* MainMenuBar::Child(const QString& name) const
{
    for (QAction* top : actions()) {
        if (top->objectName() == name)
            return top;
        if (QMenu* menu = top->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return nullptr;
}

QStringList MainMenuBar::itemNames(const QString& menuName) const
{
    QStringList names;
    if (QMenu* menu = menuNamed(menuName)) {
        for (QAction* item : menu->actions())
            names.append(item->objectName());
    }
    return names;
}

void MainMenuBar::runStandardEdit(const QString& itemName)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus))
        focus = combo->lineEdit();
    if (!focus)
        return;
    static const QHash<QString, const char*> editSlots = {
        {QStringLiteral("EditUndo"), "undo"},   {QStringLiteral("EditCut"), "cut"},
        {QStringLiteral("EditCopy"), "copy"},   {QStringLiteral("EditPaste"), "paste"},
        {QStringLiteral("EditClear"), "clear"}, {QStringLiteral("EditSelectAll"), "selectAll"}};
    const char* slot = editSlots.value(itemName);
    if (auto* line = qobject_cast<QLineEdit*>(focus); line && itemName == QLatin1String("EditClear")) {
        line->del();
        return;
    }
    if (slot && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                 qobject_cast<QPlainTextEdit*>(focus)))
        QMetaObject::invokeMethod(focus, slot);
}
