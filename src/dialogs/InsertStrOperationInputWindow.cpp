#include "dialogs/InsertStrOperationInputWindow.h"

#include "dialogs/SideRows.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the parameters for the insert operation.  \n"
                          "+ To Insert  -  text to insert\n"
                          "+ Every Nth Position - insert the at every nth location e.g.\n"
                          "+ Counting From - Count the position from the left or the right.\n"
                          "\n"
                          "If one has a number \"1000000\", inserting \",\" every 3rd character\n"
                          " counting from the from the right will give \"1_000_000\"\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "toInsertTextField", "", 161, 20, 318, 22, kLockLTR, 0},
    {ControlKind::Label, "Label1", "To Insert", 20, 22, 139, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 86, 459, 134, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 230, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 230, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::Label, "Label2", "Every Nth Position", 20, 54, 139, 20, kLockLT, 11},
    {ControlKind::TextField, "everyNthPosTextField", "", 161, 54, 78, 22, kLockLT, 12},
    {ControlKind::Label, "Label3", "Counting From", 281, 54, 114, 20, kLockLT, 13},
    {ControlKind::ComboBox, "startPosComboBox", "", 399, 54, 80, 22, kLockLT, 14},
};

const QString kDefaultStep = QStringLiteral("1");

} // namespace

const DialogSpec InsertStrOperationInputWindow::kSpec{
    "InsertStrOperationInputWindow", "Insert Operation Arguments", QSize(499, 267), kControls};

InsertStrOperationInputWindow::InsertStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void InsertStrOperationInputWindow::Event_Opening()
{
    SideRows::fill(startPosComboBox());
    if (!operationDesc)
        return;
    everyNthPosTextField()->setText(operationDesc->amount);
    toInsertTextField()->setText(operationDesc->inputBase);
    startPosComboBox()->setEditText(operationDesc->outputBase);
}

void InsertStrOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const QString step = everyNthPosTextField()->text();
    target.amount = step.isEmpty() ? kDefaultStep : step;
    target.inputBase = toInsertTextField()->text();
    target.outputBase = startPosComboBox()->currentText();
}
