/*
 * Builds the window's menus in display order and gives each item the name by which it is later
 * found, bound and enabled. Availability is decided per item from the window's request and from
 * whether something can carry the command out.
 */
#include "analysis/RAWMainMenuBar.h"

#include "platform/widgets/EditCommands.h"

#include <QAction>
#include <QMenu>

RAWMainMenuBar::RAWMainMenuBar(QWidget* parent)
    : NamedMenuBar(QStringLiteral("RAWMainMenuBar"), UnboundItems::Disabled, parent)
{
    QMenu* file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("FileLoadSearch"), QStringLiteral("Load Search"));
    addItem(file, QStringLiteral("FileSaveSearch"), QStringLiteral("Save Search"));
    file->addSeparator()->setObjectName(QStringLiteral("FileOpExitSeparator"));
    addItem(file, QStringLiteral("FileQuit"), QStringLiteral("Close"));

    // The standard edit items are handed to EditCommands as soon as the menu exists, since they
    // may work without a handler of their own.
    EditCommands::keepEnabled(addStandardEditMenu());

    QMenu* format = addNamedMenu(QStringLiteral("FMenu"), QStringLiteral("Format"));
    addItem(format, QStringLiteral("FontMenuItem"), QStringLiteral("Font"));

    QMenu* variables = addNamedMenu(QStringLiteral("VariablesMenu"), QStringLiteral("Variables"));
    addItem(variables, QStringLiteral("VariableTableMenuItem"), QStringLiteral("Table"));
    addItem(variables, QStringLiteral("VariablesMacroEditor"), QStringLiteral("Macro Editor"), {}, 1);
    addItem(variables, QStringLiteral("ReportEditor"), QStringLiteral("Report Editor"));

    addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
}

void RAWMainMenuBar::setItemAvailable(const QString& itemName, bool available)
{
    // Asking for an item is not enough: it also needs a handler or an edit command behind its
    // name. A name that finds no item is ignored.
    if (QAction* item = Child(itemName))
        item->setEnabled(available && (hasHandler(itemName) || EditCommands::commandOf(itemName)));
}
