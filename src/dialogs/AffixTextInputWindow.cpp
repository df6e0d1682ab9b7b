/*
 * Carries inputBase into the one text field at opening and back at OK.
 */
#include "dialogs/AffixTextInputWindow.h"

AffixTextInputWindow::AffixTextInputWindow(std::shared_ptr<OperationDescriptor> descriptor,
                                           const DialogSpec& spec, const char* textField)
    : ArgumentDialog(std::move(descriptor), spec), mTextField(textField)
{
}

void AffixTextInputWindow::Event_Opening()
{
    // Without a record the dialog still opens with the table's text; only OK then fails, in
    // record().
    if (operationDesc)
        textField()->setText(operationDesc->inputBase);
}

void AffixTextInputWindow::populateOpDesc()
{
    record().inputBase = textField()->text();
}
