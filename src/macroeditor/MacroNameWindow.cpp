#include "macroeditor/MacroNameWindow.h"

namespace {

const char* const kHelp = "Enter the parameters for the macro creation operation.  \n"
                          "    + Macro Name - the unique name of the macro"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "macroNameTextField", "", 132, 20, 273, 22, kLockLTR, 0},
    {ControlKind::Label, "Label1", "Macro Name", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 54, 385, 53, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 119, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 132, 119, 80, 22, kLockLB, 10, CancelButton},
};

} // namespace

const DialogSpec MacroNameWindow::kSpec{"MacroNameWindow", "Macro Name", QSize(425, 161), kControls};

// The frame edits a record; the name dialog's value is a text of its own, so the record is a
// scratch one that nothing reads.
MacroNameWindow::MacroNameWindow(const QString& name)
    : ArgumentDialog(std::make_shared<OperationDescriptor>(), kSpec), macroName(name)
{
}

void MacroNameWindow::Event_Opening()
{
    macroNameTextField()->setText(macroName);
}

void MacroNameWindow::populateOpDesc()
{
    macroName = macroNameTextField()->text();
}
