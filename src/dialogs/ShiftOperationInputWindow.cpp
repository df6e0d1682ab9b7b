#include "dialogs/ShiftOperationInputWindow.h"

namespace {

const char* const kHelp = "Enter the parameters for the shift operation.  \n"
                          "    + Shift Amount\t- the number of bits to shift by\n"
                          "    + Input Base\t- the base of the value being shifted \n"
                          "\t\t   (i.e. decimal, hex, binary)\n"
                          "    + Output Base\t- the base used to express the shift result.\n"
                          "    + Output Width- the number of bits used to express the \n"
                          "\t\t   shifted result, this can be used to truncate\n"
                          "\t\t   the result.  -1 uses minimum number of bits.\n";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "shiftAmountTextField", "1", 159, 20, 88, 22, kLockLT, 0},
    {ControlKind::Label, "Label1", "Shift Amount", 20, 22, 127, 20, kLockLT, 1},
    {ControlKind::Label, "Label2", "Input Base", 20, 54, 127, 20, kLockLT, 2},
    {ControlKind::Label, "Label3", "Output Base", 20, 86, 127, 20, kLockLT, 3},
    {ControlKind::Label, "Label4", "Output Bit Width", 20, 118, 127, 20, kLockLT, 4},
    {ControlKind::ComboBox, "inputBaseComboBox", "", 159, 54, 88, 22, kLockLT, 5},
    {ControlKind::ComboBox, "outputBaseComboBox", "", 159, 88, 88, 22, kLockLT, 6},
    {ControlKind::TextField, "truncationSizeTextField", "-1", 159, 118, 88, 22, kLockLT, 7},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 259, 20, 463, 162, kLockLT, 8},
    {ControlKind::Button, "okButton", "OK", 20, 162, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 140, 162, 80, 22, kLockLB, 10, CancelButton},
};

} // namespace

const DialogSpec ShiftOperationInputWindow::kSpec{"ShiftOperationInputWindow", "Shift Operation Arguments",
                                                  QSize(742, 192), kControls};

ShiftOperationInputWindow::ShiftOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : NumberOperationInputWindow(std::move(descriptor), kSpec, BaseCodes::UnknownCode::AsDecimal)
{
}
