#include "dialogs/LinePWindowOperationInputWindow.h"

#include <QLineEdit>

namespace {

const char* const kHelp =
    "Enter the regex parameters for the anchor window operation\n"
    "\n"
    "+ Anchor regex\n"
    "A regex expression describing where to start the search window.\n"
    "\n"
    "+ Extra Lines\n"
    "A number of lines beyond the regex match to include in the results.\n"
    "\n"
    "This allows one to define a regex to seatch for and then slurp the given following "
    "lines into the results.";

const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 54, 431, 172, kLockLTRB, 1},
    {ControlKind::Button, "okButton", "OK", 20, 239, 80, 22, kLockLB, 2, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 239, 80, 22, kLockLB, 3, CancelButton},
    {ControlKind::Label, "Label2", "Num Extra Lines", 20, 20, 121, 20, kLockLT, 4},
    {ControlKind::TextField, "numExtraLinesTextField", "", 153, 20, 298, 22, kLockLTR, 5},
};

} // namespace

const DialogSpec LinePWindowOperationInputWindow::kSpec{
    "LinePWindowOperationInputWindow", "Regex Extra Line Arguments", QSize(471, 281), kControls};

LinePWindowOperationInputWindow::LinePWindowOperationInputWindow(
    std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void LinePWindowOperationInputWindow::Event_Opening()
{
    numExtraLinesTextField()->setText(record().amount);
}

void LinePWindowOperationInputWindow::populateOpDesc()
{
    record().amount = numExtraLinesTextField()->text();
}
