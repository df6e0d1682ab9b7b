#include "dialogs/ConditionalOperationInputWindow.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the value that the argument needs to match to enable sub-actions.\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 81, 453, 58, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 151, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 151, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::Label, "IfCondLabel", "If", 20, 22, 453, 20, kLockLT, 1},
    {ControlKind::TextField, "conditionalTextField", "", 20, 47, 453, 22, kLockLTR, 0},
};

} // namespace

const DialogSpec ConditionalOperationInputWindow::kSpec{
    "ConditionalOperationInputWindow", "Conditional Operation Argument", QSize(493, 183), kControls};

ConditionalOperationInputWindow::ConditionalOperationInputWindow(
    std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void ConditionalOperationInputWindow::Event_Opening()
{
    IfCondLabel()->setText(QStringLiteral("If ") + argumentName + QStringLiteral(" equals.... "));
    if (operationDesc)
        conditionalTextField()->setText(operationDesc->amount);
}

void ConditionalOperationInputWindow::populateOpDesc()
{
    record().amount = conditionalTextField()->text();
}
