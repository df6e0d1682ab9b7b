#include "analysis/RAWMainMenuBar.h"

#include "platform/widgets/EventGuard.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const QStringList kEditItems = {QStringLiteral("EditUndo"),  QStringLiteral("EditCut"),
                                QStringLiteral("EditCopy"),  QStringLiteral("EditPaste"),
                                QStringLiteral("EditClear"), QStringLiteral("EditSelectAll")};

// The standard editing of the focused text control.
template <class Edit> bool editText(Edit* edit, const QString& item)
{
    if (item == QLatin1String("EditUndo"))
        edit->undo();
    else if (item == QLatin1String("EditCut"))
        edit->cut();
    else if (item == QLatin1String("EditCopy"))
        edit->copy();
    else if (item == QLatin1String("EditPaste"))
        edit->paste();
    else if (item == QLatin1String("EditSelectAll"))
        edit->selectAll();
    else if (item == QLatin1String("EditClear")) {
        if constexpr (std::is_same_v<Edit, QLineEdit>)
            edit->del();
        else
            edit->textCursor().removeSelectedText();
    } else
        return false;
    return true;
}

bool editFocusedText(const QString& item)
{
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return editText(line, item);
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return editText(text, item);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return editText(plain, item);
    return false;
}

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
    if (MenuHandlers::dispatch(itemName))
        return true;
    return kEditItems.contains(itemName) && editFocusedText(itemName);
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
    connect(action, &QAction::triggered, this,
            EventGuard::wrap(QStringLiteral("RAWMainMenuBar::") + name,
                             [this, name, index] { dispatch(name, index); }));
    return action;
}
