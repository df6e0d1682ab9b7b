#include "dialogs/TableOperationInputWindow.h"

#include "app/widgets/UserErrorMessageDialog.h"

#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the parameters for the table operation.  \n"
                          "+ Table Name: The name to associated with this table.\n"
                          "\n"
                          "+ Column Header List\n"
                          "A semicolon separated list of column header names e..g\n"
                          "time;item type;item value\n"
                          "\n"
                          "+ Column Arg List\n"
                          "A semicolon separated list of arguments that will be \n"
                          "placed into each column e,g,\n"
                          "$1;$3;$2";

const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 114, 385, 207, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 339, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 339, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::Label, "Label2", "Column Arg List", 20, 82, 121, 20, kLockLT, 11},
    {ControlKind::TextField, "colArgTextField", "", 153, 82, 252, 22, kLockLTR, 12},
    {ControlKind::Label, "Label1", "Column Header List", 20, 50, 121, 20, kLockLT, 1},
    {ControlKind::TextField, "colHeaderTextField", "", 153, 48, 252, 22, kLockLTR, 0},
    {ControlKind::Label, "Label3", "Table Name", 20, 16, 109, 20, kLockLT, 13},
    {ControlKind::TextField, "tableNameTextField", "", 153, 16, 252, 22, kLockLTR, 14},
};

bool hasComma(const QString& text)
{
    return text.contains(QLatin1Char(','));
}

} // namespace

const DialogSpec TableOperationInputWindow::kSpec{"TableOperationInputWindow", "Table Operation Arguments",
                                                  QSize(425, 381), kControls};

TableOperationInputWindow::TableOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void TableOperationInputWindow::Event_Opening()
{
    const OperationDescriptor& source = record();
    tableNameTextField()->setText(source.amount);
    colHeaderTextField()->setText(source.inputBase);
    colArgTextField()->setText(source.outputBase);
}

void TableOperationInputWindow::okButton_Pressed()
{
    // The name may hold commas: the text form escapes them, and the table is found by its name.
    if (hasComma(colHeaderTextField()->text()) || hasComma(colArgTextField()->text())) {
        UserErrorMessageDialog message(kListCommaMessage);
        valid = false;
        return;
    }
    ArgumentDialog::okButton_Pressed();
}

void TableOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    target.amount = tableNameTextField()->text();
    target.inputBase = colHeaderTextField()->text();
    target.outputBase = colArgTextField()->text();
}
