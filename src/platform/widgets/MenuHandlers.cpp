/*
 * Finds and runs the handler of a menu command by walking up the widget tree. An owner carries its
 * handlers in a child object made by its first add(); dispatch() looks for that child on each
 * widget from the start up to the window, and a handler that returns false passes the command on.
 * A standard Edit command that nobody takes goes to EditCommands.
 */
#include "platform/widgets/MenuHandlers.h"

#include "platform/widgets/EditCommands.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace MenuHandlers {

namespace {

// Kept on the owner itself, so the handlers go when the owner goes.
class HandlerTable : public QObject
{
public:
    explicit HandlerTable(QWidget* owner) : QObject(owner)
    {
        // tableOf() finds the table by this name, so the two strings must stay the same.
        setObjectName(QStringLiteral("skelvaneMenuHandlers"));
    }
    QHash<QString, Handler> handlers;
};

HandlerTable* tableOf(const QWidget* owner, bool create)
{
    if (!owner)
        return nullptr;
    auto* table =
        owner->findChild<HandlerTable*>(QStringLiteral("skelvaneMenuHandlers"), Qt::FindDirectChildrenOnly);
    if (!table && create)
        table = new HandlerTable(const_cast<QWidget*>(owner));
    return table;
}

} // namespace

void add(QWidget* owner, const QString& itemName, Handler handler)
{
    if (HandlerTable* table = tableOf(owner, true))
        table->handlers.insert(itemName, std::move(handler));
}

bool has(const QWidget* owner, const QString& itemName)
{
    const HandlerTable* table = tableOf(owner, false);
    return table && table->handlers.contains(itemName);
}

bool dispatch(const QString& itemName, QWidget* start)
{
    QWidget* widget = start ? start : QApplication::focusWidget();
    if (!widget)
        widget = QApplication::activeWindow();
    // A handler that declines may still have closed the window.
    const QPointer<QWidget> first(widget);
    for (; widget; widget = widget->parentWidget()) {
        if (HandlerTable* table = tableOf(widget, false)) {
            const auto found = table->handlers.constFind(itemName);
            // A copy: the handler may close the window that holds the table.
            if (found != table->handlers.constEnd()) {
                const Handler handler = found.value();
                if (handler && handler())
                    return true;
            }
        }
        // Stops at the window even when it has a parent, so a dialog's command does not reach the
        // handlers of the window behind it.
        if (widget->isWindow())
            break;
    }
    // The loop has moved widget upwards, so the fallback uses the remembered start, which is null
    // if a handler deleted it.
    if (const std::optional<EditCommands::Command> command = EditCommands::commandOf(itemName))
        return first && EditCommands::act(*command, first);
    return false;
}

} // namespace MenuHandlers
