/*
 * Lays out the anchor window dialog as a table and carries its two patterns between the record and
 * the fields. The base class builds the controls from the table, runs the opening hook at the
 * first show and calls populateOpDesc at OK.
 */
#include "dialogs/AnchorWindowOperationInputWindow.h"

#include <QLineEdit>

namespace {

const char* const kHelp =
    "Enter the regex parameters for the anchor window operation\n"
    "\n"
    "+ Start anchor regex\n"
    "A regex expression describing where to start the search window.\n"
    "\n"
    "+ End anchor regex\n"
    "A regex expression describing where to end the search window.  Leaving empty will "
    "indicate to seach to end of file\n"
    "\n"
    "This allows one to define a region of the file for subdequent regexs to search that "
    "is bound between two regex described anchor points.";

// Rows are created in this order, but focus follows the tab index: startLineRegexTextField stands
// last with index 1, so it is the first entry and has the focus at opening.
const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 88, 769, 224, kLockLTRB, 3},
    {ControlKind::Button, "okButton", "OK", 20, 325, 80, 22, kLockLB, 4, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 325, 80, 22, kLockLB, 5, CancelButton},
    {ControlKind::Label, "Label2", "End Anchor Regex", 20, 54, 121, 20, kLockLT, 6},
    {ControlKind::TextField, "endLineRegexTextField", "", 153, 54, 636, 22, kLockLTR, 7},
    {ControlKind::Label, "Label1", "Start Anchor Regex", 20, 22, 121, 20, kLockLT, 2},
    {ControlKind::TextField, "startLineRegexTextField", "", 153, 20, 636, 22, kLockLTR, 1},
};

} // namespace

const DialogSpec AnchorWindowOperationInputWindow::kSpec{
    "AnchorWindowOperationInputWindow", "Anchor Window Operation Arguments", QSize(809, 367), kControls};

AnchorWindowOperationInputWindow::AnchorWindowOperationInputWindow(
    std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void AnchorWindowOperationInputWindow::Event_Opening()
{
    // Throws without a record before either field is touched.
    const OperationDescriptor& source = record();
    startLineRegexTextField()->setText(source.amount);
    endLineRegexTextField()->setText(source.inputBase);
}

void AnchorWindowOperationInputWindow::populateOpDesc()
{
    // Fetched before any write, so a missing record throws here and the OK handler never reaches
    // the line that sets valid.
    OperationDescriptor& target = record();
    target.amount = startLineRegexTextField()->text();
    target.inputBase = endLineRegexTextField()->text();
}
