#include "dialogs/MacroOperationInputWindow.h"

#include "vars/MacroTable.h"

namespace {

const char* const kHelp = "Enter the parameters for the macor operation.  \n"
                          "    + Macro Name - select the name of the available macros that will be invoked.\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::Label, "Label1", "Macro Name", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 54, 385, 69, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 135, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 132, 135, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::ComboBox, "macroNameComboBox", "", 132, 20, 273, 22, kLockLT, 11},
};

} // namespace

const DialogSpec MacroOperationInputWindow::kSpec{"MacroOperationInputWindow", "Macro Operation Arguments",
                                                  QSize(425, 177), kControls};

MacroOperationInputWindow::MacroOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor,
                                                     std::shared_ptr<MacroTable> table)
    : ArgumentDialog(std::move(descriptor), kSpec), macroTable(std::move(table))
{
}

void MacroOperationInputWindow::Event_Opening()
{
    if (!macroTable)
        throw NilObjectException(QStringLiteral("MacroOperationInputWindow was given no macro table"));
    QStringList names;
    for (const std::shared_ptr<macroNode>& macro : macroTable->macros.values())
        if (macro)
            names.append(macro->name);
    QComboBox* box = macroNameComboBox();
    box->addItems(names);
    if (operationDesc) {
        box->setCurrentIndex(-1);
        box->setEditText(operationDesc->amount);
    } else {
        box->setCurrentIndex(0);
    }
}

void MacroOperationInputWindow::populateOpDesc()
{
    record().amount = macroNameComboBox()->currentText();
}
