/*
 * Supplies the layout and texts of the AND dialog; its class adds nothing but a constructor that
 * hands them to the number dialog's base class, which the control names below have to suit.
 */
#include "dialogs/AndOperationInputWindow.h"

namespace {

// The tabs line the columns up at the help area's own tab stops, so a changed text needs checking
// in the dialog itself.
const char* const kHelp = "Enter the parameters for the shift operation.  \n"
                          "    + AND With\t - the value to AND with, can be cardinal\n"
                          "\t\t   decimal, or use &h prefix for hex, or &b \n"
                          "\t\t   prefix for binary e.g. 15, or &hF or &b1111\n"
                          "    + Input Base\t - the base of the value being ANDed \n"
                          "\t\t  (i.e. decimal, hex, binary)\n"
                          "    + Output Base\t - the base used to express the AND result.\n"
                          "    + Output Width- the number of bits used to express the\n"
                          "\t\t   AND result, this can be used to truncate\n"
                          "\t\t   the result. -1 uses minimum number of bits.";

// The mask field is called shiftAmountTextField although its caption reads AND With. The texts "1"
// and "-1" are put in while the dialog is constructed, before the opening hook runs. The help area
// is locked to all four edges: it ends at 262 + 460 = 722 of 742, so it keeps 20 to the right edge
// and grows with the window.
const ControlSpec kControls[] = {
    {ControlKind::TextField, "shiftAmountTextField", "1", 162, 22, 88, 22, kLockLT, 0},
    {ControlKind::Label, "Label1", "AND With", 20, 22, 130, 20, kLockLT, 1},
    {ControlKind::Label, "Label2", "Input Base", 20, 54, 130, 20, kLockLT, 2},
    {ControlKind::Label, "Label3", "Output Base", 20, 86, 130, 20, kLockLT, 3},
    {ControlKind::Label, "Label4", "Output Bit Width", 20, 118, 130, 20, kLockLT, 4},
    {ControlKind::ComboBox, "inputBaseComboBox", "", 162, 56, 88, 22, kLockLT, 5},
    {ControlKind::ComboBox, "outputBaseComboBox", "", 162, 86, 88, 22, kLockLT, 6},
    {ControlKind::TextField, "truncationSizeTextField", "-1", 162, 118, 88, 22, kLockLT, 7},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 262, 20, 460, 200, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 198, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 141, 198, 80, 22, kLockLB, 10, CancelButton},
};

} // namespace

// The dialog keeps a reference to this spec, and the spec only points at kControls, so both need
// static lifetime.
const DialogSpec AndOperationInputWindow::kSpec{"AndOperationInputWindow", "AND Operation Arguments",
                                                QSize(742, 241), kControls};

AndOperationInputWindow::AndOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : NumberOperationInputWindow(std::move(descriptor), kSpec, BaseCodes::UnknownCode::AsStored)
{
}
