#include "dialogs/OrOperationInputWindow.h"

namespace {

const char* const kHelp = "Enter the parameters for the shift operation.  \n"
                          "    + OR With\t\t- the value to OR with, can be cardinal decimal, \n"
                          "\t\t\t  or use &h prefix for hex, or &b prefix for binary\n"
                          "\t\t\t  e.g. 15, or &hF or &b1111\n"
                          "    + Input Base\t\t- the base of the value being ORed \n"
                          "\t\t\t  (i.e. decimal, hex, binary)\n"
                          "    + Output Base\t\t- the base used to express the OR result.\n"
                          "    + Output Width\t- the number of bits used to express the OR\n"
                          "\t\t\t  result, this can be used to truncate the result.\n"
                          "\t\t\t  -1 uses minimum number of bits.";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "shiftAmountTextField", "1", 167, 20, 88, 22, kLockLT, 0},
    {ControlKind::Label, "Label1", "OR With", 20, 22, 135, 20, kLockLT, 1},
    {ControlKind::Label, "Label2", "Input Base", 20, 54, 135, 20, kLockLT, 2},
    {ControlKind::Label, "Label3", "Output Base", 20, 86, 135, 20, kLockLT, 3},
    {ControlKind::Label, "Label4", "Output Bit Width", 20, 118, 135, 20, kLockLT, 4},
    {ControlKind::ComboBox, "inputBaseComboBox", "", 167, 54, 88, 22, kLockLT, 5},
    {ControlKind::ComboBox, "outputBaseComboBox", "", 167, 88, 88, 22, kLockLT, 6},
    {ControlKind::TextField, "truncationSizeTextField", "-1", 167, 118, 88, 22, kLockLT, 7},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 267, 20, 455, 193, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 192, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 140, 192, 80, 22, kLockLB, 10, CancelButton},
};

} // namespace

const DialogSpec OrOperationInputWindow::kSpec{"OrOperationInputWindow", "OR Operation Arguments",
                                               QSize(742, 222), kControls};

OrOperationInputWindow::OrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : NumberOperationInputWindow(std::move(descriptor), kSpec, BaseCodes::UnknownCode::AsStored)
{
}
