#include "dialogs/PrefixStrOperationInputWindow.h"

namespace {

const char* const kHelp = "Enter the parameters for the prefix operation.  \n"
                          "    + Prefix With - the text to prepend to the matched argument.\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "prependTextField", "", 132, 20, 273, 22, kLockLTR, 0},
    {ControlKind::Label, "Label1", "Prepend With", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 54, 385, 53, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 119, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 132, 119, 80, 22, kLockLB, 10, CancelButton},
};

} // namespace

const DialogSpec PrefixStrOperationInputWindow::kSpec{
    "PrefixStrOperationInputWindow", "Prefix Operation Arguments", QSize(425, 161), kControls};

PrefixStrOperationInputWindow::PrefixStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : AffixTextInputWindow(std::move(descriptor), kSpec, "prependTextField")
{
}
