#include "dialogs/SubStrOperationInputWindow.h"

#include "dialogs/SideRows.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the parameters for the substr operation.  \n"
                          "+ Start Position -  number of characters in string (from left\n"
                          "\t\tor right) to start substring.\n"
                          "+ Number of Chars - number of characters to move into\n"
                          "\t\tsubstring from the start poisiton.\n"
                          "+ Counting From - Count the position from the left or the right.\n"
                          "\n"
                          "If one has a number \"1234567\", starting at  position 2 from the\n"
                          "right and taking 4 characters with give \"2345\"\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 86, 453, 165, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 261, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 261, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::Label, "Label2", "Number of Chars", 20, 54, 124, 20, kLockLT, 11},
    {ControlKind::TextField, "numCharTextField", "", 156, 54, 80, 22, kLockLT, 12},
    {ControlKind::Label, "Label3", "Counting From", 263, 54, 118, 20, kLockLT, 13},
    {ControlKind::ComboBox, "startPosComboBox", "", 393, 54, 80, 22, kLockLT, 14},
    {ControlKind::Label, "Label1", "Start Position", 20, 22, 124, 20, kLockLT, 1},
    {ControlKind::TextField, "startPosTextField", "", 156, 20, 148, 22, kLockLTR, 0},
};

const QString kDefaultStart = QStringLiteral("0");

} // namespace

const DialogSpec SubStrOperationInputWindow::kSpec{
    "SubStrOperationInputWindow", "SubString Operation Arguments", QSize(493, 293), kControls};

SubStrOperationInputWindow::SubStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void SubStrOperationInputWindow::Event_Opening()
{
    SideRows::fill(startPosComboBox());
    if (!operationDesc)
        return;
    startPosTextField()->setText(operationDesc->amount);
    numCharTextField()->setText(operationDesc->inputBase);
    startPosComboBox()->setEditText(operationDesc->outputBase);
}

void SubStrOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const QString start = startPosTextField()->text();
    target.amount = start.isEmpty() ? kDefaultStart : start;
    target.inputBase = numCharTextField()->text();
    target.outputBase = startPosComboBox()->currentText();
}
