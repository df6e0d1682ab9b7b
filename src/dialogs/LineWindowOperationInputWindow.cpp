#include "dialogs/LineWindowOperationInputWindow.h"

#include <QLineEdit>

namespace {

const char* const kHelp =
    "Enter the parameters for the line window operation\n"
    "\n"
    "+ Start line number\n"
    "The starting  line number of the window of lines the subsequent regexes will be restricted to.\n"
    "\n"
    "+ End line number\n"
    "The ending  line number of the window of lines the subsequent regexes will be restricted to.  Leaving "
    "empty or setting to -1 will indicate to seach to end of file.\n"
    "\n"
    "This allows one to define a set of regexs that will only be applied to a specific region of the file, "
    "thus allowing one to skip unimportant sections and speed things up.";

const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 88, 379, 224, kLockLTRB, 8, VerticalScrollBar},
    {ControlKind::Button, "okButton", "OK", 20, 325, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 325, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::Label, "Label2", "End Line Number", 20, 54, 121, 20, kLockLT, 11},
    {ControlKind::TextField, "endLineNumTextField", "", 153, 54, 246, 22, kLockLTR, 12},
    {ControlKind::Label, "Label1", "Start Line Number", 20, 22, 121, 20, kLockLT, 1},
    {ControlKind::TextField, "startLineNumTextField", "", 153, 20, 246, 22, kLockLTR, 0},
};

} // namespace

const DialogSpec LineWindowOperationInputWindow::kSpec{
    "LineWindowOperationInputWindow", "Line Window Operation Arguments", QSize(419, 367), kControls};

LineWindowOperationInputWindow::LineWindowOperationInputWindow(
    std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void LineWindowOperationInputWindow::Event_Opening()
{
    const OperationDescriptor& source = record();
    startLineNumTextField()->setText(source.amount);
    endLineNumTextField()->setText(source.inputBase);
}

void LineWindowOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const QString end = endLineNumTextField()->text();
    target.amount = startLineNumTextField()->text();
    target.inputBase = end.isEmpty() ? kToEndOfFile : end;
}
