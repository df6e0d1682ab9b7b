#include "dialogs/SysCallWindowOperationInputWindow.h"

#include "platform/widgets/TypedText.h"

#include <QPlainTextEdit>

namespace {

const char* const kHelp = "Enter the parameters for the system call operation\n"
                          "\n"
                          "+ Command\n"
                          "Command to be run for which the output will be captured.\n"
                          "\n"
                          "Using $FILE will insert the path of the file being operated on e.g. in "
                          "Linux/MacOS one could do:\n"
                          "\n"
                          "grep “something” $FILE | grep -v “not something” ";

const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 173, 379, 188, kLockLRB, 2, VerticalScrollBar},
    {ControlKind::Button, "okButton", "OK", 20, 373, 80, 22, kLockLB, 3, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 373, 80, 22, kLockLB, 4, CancelButton},
    {ControlKind::Label, "Label1", "Command", 20, 22, 121, 20, kLockLT, 1},
    {ControlKind::EditArea, "commandTextField", "", 20, 54, 379, 100, kLockLTRB, 5, VerticalScrollBar},
};

} // namespace

const DialogSpec SysCallWindowOperationInputWindow::kSpec{
    "SysCallWindowOperationInputWindow", "System Call Arguments", QSize(419, 415), kControls};

SysCallWindowOperationInputWindow::SysCallWindowOperationInputWindow(
    std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void SysCallWindowOperationInputWindow::Event_Opening()
{
    commandTextField()->setPlainText(record().amount);
}

void SysCallWindowOperationInputWindow::populateOpDesc()
{
    record().amount = typedText(commandTextField());
}
