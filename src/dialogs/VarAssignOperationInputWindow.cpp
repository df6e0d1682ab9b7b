/*
 * Builds the variable assignment dialog from a control table and moves the variable's name between
 * the record's inputBase and the text field. Opening fills the field silently; after that, each
 * change of the text runs checkName, whose one result drives both the error label and the OK
 * button. populateOpDesc writes the field back without checking it again.
 */
#include "dialogs/VarAssignOperationInputWindow.h"

#include "platform/widgets/GuardedConnect.h"
#include "vars/VariableTable.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const char* const kHelp = "Enter the parameters for the variable assignment operation.  \n"
                          "+ Variable Name-\tthe unique name to associate with\n"
                          "\t\tthe value being stored.  It *must* begin with “$” e.g.\n"
                          "\t\t\n"
                          "\t\t$MyVar\n"
                          "       ";

// The second column holds the keys the header's accessors pass to control<T>(), so a control is
// renamed in both places.
const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 86, 407, 105, kLockLTRB, 2},
    {ControlKind::Button, "okButton", "OK", 20, 203, 80, 22, kLockLB, 3, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 203, 80, 22, kLockLB, 4, CancelButton},
    {ControlKind::Label, "Label1", "Variable Name", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::TextField, "varNameTextField", "", 132, 20, 295, 22, kLockLTR, 0},
    {ControlKind::Label, "errorLabel", "", 20, 54, 407, 20, kLockLT, 5},
};

} // namespace

const DialogSpec VarAssignOperationInputWindow::kSpec{
    "VarAssignOperationInputWindow", "Variable Assignment Operation Arguments", QSize(447, 237), kControls};

VarAssignOperationInputWindow::VarAssignOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
    // textChanged also fires for setText, not just for typing, which is why Event_Opening has to
    // block the field's signals.
    guardedConnect(varNameTextField(), &QLineEdit::textChanged, this,
                   QStringLiteral("VarAssignOperationInputWindow::varNameTextField_TextChanged"),
                   [this] { varNameTextField_TextChanged(); });
}

void VarAssignOperationInputWindow::Event_Opening()
{
    if (!operationDesc)
        return;
    // Showing the stored name is no change of the user's: OK stays as it was created.
    const QSignalBlocker quiet(varNameTextField());
    varNameTextField()->setText(operationDesc->inputBase);
}

// The order of the tests decides the message: "" fails at the first, "$" at the second, "$a b" at
// the third. The table is asked last, about a well-formed name.
QString VarAssignOperationInputWindow::checkName(const QString& name) const
{
    if (!name.startsWith(QLatin1Char('$')))
        return kNeedsDollar;
    // The name begins with "$" here, so a size below 2 means "$" alone.
    if (name.size() < 2)
        return kJustDollar;
    if (name.contains(QLatin1Char(' ')))
        return kHasSpaces;
    // Records made without a table (the macro editor, a loaded analysis) skip this rule. A name the
    // table holds is refused whoever set it, the edited action itself included.
    VariableTable* table = operationDesc ? operationDesc->varTable : nullptr;
    if (table && table->hasVar(name))
        return kAlreadyUsed;
    return {};
}

void VarAssignOperationInputWindow::varNameTextField_TextChanged()
{
    const QString message = checkName(varNameTextField()->text());
    errorLabel()->setText(message);
    // An empty message clears the label and enables OK in the same pass, so the two can't
    // disagree.
    okButton()->setEnabled(message.isEmpty());
}

void VarAssignOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const QString name = varNameTextField()->text();
    // Event_Opening doesn't turn the placeholder back into an empty field: the next opening shows
    // it as the name.
    target.inputBase = name.isEmpty() ? kUndefinedName : name;
}
