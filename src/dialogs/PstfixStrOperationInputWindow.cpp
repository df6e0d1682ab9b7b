#include "dialogs/PstfixStrOperationInputWindow.h"

namespace {

const char* const kHelp = "Enter the parameters for the postfix operation.  \n"
                          "    + Postfix With - the text to append to the matched argument.\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "appendTextField", "", 132, 20, 273, 22, kLockLTR, 0},
    {ControlKind::Label, "Label1", "Postfix With", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 54, 385, 53, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 119, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 132, 119, 80, 22, kLockLB, 10, CancelButton},
};

} // namespace

const DialogSpec PstfixStrOperationInputWindow::kSpec{
    "PstfixStrOperationInputWindow", "Postfix Operation Arguments", QSize(425, 161), kControls};

PstfixStrOperationInputWindow::PstfixStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : AffixTextInputWindow(std::move(descriptor), kSpec, "appendTextField")
{
}
