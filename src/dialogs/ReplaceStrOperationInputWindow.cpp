#include "dialogs/ReplaceStrOperationInputWindow.h"

#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the parameters for the filter operation.  \n"
                          "+ String to Replace  -  text to replace in the matched argument.\n"
                          "+ Replace With - replacement text\n"
                          "\n"
                          "note: empty replacement text essentially results in a filter.\n"
                          "                                ";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "toReplaceTextField", "", 132, 20, 273, 22, kLockLTR, 0},
    {ControlKind::Label, "Label1", "To Replace", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 84, 385, 97, kLockLTR, 8},
    {ControlKind::Button, "okButton", "OK", 20, 203, 80, 22, kLockLT, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 132, 203, 80, 22, kLockLT, 10, CancelButton},
    {ControlKind::Label, "Label2", "Replace With", 20, 54, 100, 20, kLockLT, 11},
    {ControlKind::TextField, "replaceWithTextField", "", 132, 54, 273, 22, kLockLTR, 12},
};

} // namespace

const DialogSpec ReplaceStrOperationInputWindow::kSpec{
    "ReplaceStrOperationInputWindow", "Replace Operation Arguments", QSize(425, 245), kControls};

ReplaceStrOperationInputWindow::ReplaceStrOperationInputWindow(
    std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void ReplaceStrOperationInputWindow::Event_Opening()
{
    if (!operationDesc)
        return;
    toReplaceTextField()->setText(operationDesc->inputBase);
    replaceWithTextField()->setText(operationDesc->outputBase);
}

void ReplaceStrOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    target.inputBase = toReplaceTextField()->text();
    target.outputBase = replaceWithTextField()->text();
}
