/*
 * Checks the dialog that names the variable an action assigns to, kept in the record's inputBase.
 * Unlike a check made on OK, the rules run whenever the text changes: the first broken one fills
 * the error label and disables the OK button, and a good name clears the label and enables it
 * again. Opening does not run them, so a stored name that breaks a rule can be confirmed
 * untouched. Names in use come from the record's varTable, and without a table that rule is
 * skipped.
 */
#include "dialogs/VarAssignOperationInputWindow.h"
#include "DialogTestSupport.h"

#include <QTest>

using VarAssignDialog = DialogTest;

namespace {

// Makes a table entry. The tests look only at name and type, so the value is a filler.
std::shared_ptr<VarDescriptor> variable(const char* name, const char* type)
{
    auto made = std::make_shared<VarDescriptor>();
    made->name = QString::fromUtf8(name);
    made->type = QString::fromUtf8(type);
    made->value = QStringLiteral("v");
    return made;
}

// Types like a user, so the check runs at each step: on the emptied field, then after every key.
// For "$mine" it passes through the needs-dollar and just-dollar errors before the final text, and
// the tests read only the last state.
void retype(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

} // namespace

// The rules apply in a fixed order: leading dollar, more than the dollar, no spaces, not in use. "
// $a" breaks the first and third and reports the missing dollar.
TEST_F(VarAssignDialog, TheFirstBrokenRuleShowsAndDisablesOk)
{
    // The record and the dialog refer to this table by plain pointer. Declared first, it is
    // destroyed last and outlives both.
    VariableTable table;
    table.setVariable(variable("$user", "user"));
    table.setVariable(variable("$script", "script"));
    table.setVariable(variable("$mapped", "mapping"));
    const QString& dollar = VarAssignOperationInputWindow::kNeedsDollar;
    const QString& alone = VarAssignOperationInputWindow::kJustDollar;
    const QString& spaces = VarAssignOperationInputWindow::kHasSpaces;
    const QString& used = VarAssignOperationInputWindow::kAlreadyUsed;
    struct Case
    {
        const char* name;
        const QString* message; // nullptr: accepted
    };
    // "$ " is longer than a lone dollar, so it reports spaces. Only the space character counts:
    // "$a\tb" passes with its tab, as do a comma and a second dollar. The three used names have
    // different types, which shows that the type plays no part, and "$SCRIPT" matches "$script".
    const Case cases[] = {
        {"", &dollar},     {"x", &dollar},     {" $a", &dollar},  {"undef", &dollar}, {"$", &alone},
        {"$a b", &spaces}, {"$ ", &spaces},    {"$user", &used},  {"$SCRIPT", &used}, {"$mapped", &used},
        {"$new", nullptr}, {"$a\tb", nullptr}, {"$a,b", nullptr}, {"$$", nullptr},
    };
    auto edited = newRecord();
    edited->varTable = &table;
    VarAssignOperationInputWindow dialog(edited);
    open(dialog);
    for (const Case& c : cases) {
        // A line edit signals a change only when its text differs, so setting an empty name on an
        // empty field would run no check. Going through a valid name forces one, and also clears
        // the error left by the case before.
        dialog.varNameTextField()->setText(QStringLiteral("$other"));
        dialog.varNameTextField()->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(dialog.errorLabel()->text(), c.message ? *c.message : QString()) << '"' << c.name << '"';
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.message == nullptr) << '"' << c.name << '"';
    }
    EXPECT_EQ(table.variables.count(), 3) << "the check only reads the table";
}

// The table does not tell which action owns a name, so an action's own name is refused once it is
// typed again, although it was accepted as shown on opening.
TEST_F(VarAssignDialog, AnyNameTheTableHoldsIsRefusedTheEditedActionsOwnIncluded)
{
    VariableTable table;
    table.setVariable(variable("$mine", "mapping"));
    table.setVariable(variable("$theirs", "mapping"));
    auto edited = args(QStringLiteral("amount"), QStringLiteral("$mine"), QStringLiteral("out"), 4);
    edited->varTable = &table;
    VarAssignOperationInputWindow dialog(edited);
    open(dialog);
    EXPECT_EQ(dialog.varNameTextField()->text(), QStringLiteral("$mine"));
    // "$mine" is in the table, yet OK is enabled because nothing has been typed so far.
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    retype(dialog.varNameTextField(), QStringLiteral("$theirs"));
    EXPECT_EQ(dialog.errorLabel()->text(), VarAssignOperationInputWindow::kAlreadyUsed);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    retype(dialog.varNameTextField(), QStringLiteral("$mine"));
    EXPECT_EQ(dialog.errorLabel()->text(), VarAssignOperationInputWindow::kAlreadyUsed);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    retype(dialog.varNameTextField(), QStringLiteral("$MINE"));
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "the table compares names without letter case";
    retype(dialog.varNameTextField(), QStringLiteral("$yours"));
    EXPECT_TRUE(dialog.errorLabel()->text().isEmpty());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    pressOk(dialog);
    EXPECT_TRUE(dialog.valid);
    EXPECT_EQ(edited->inputBase, QStringLiteral("$yours"));
    EXPECT_EQ(edited->amount, QStringLiteral("amount"));
    EXPECT_EQ(edited->outputBase, QStringLiteral("out"));
    EXPECT_EQ(edited->truncationSize, 4);
    EXPECT_EQ(edited->varTable, &table);
}

// "undef" has no dollar and would break the first rule, which makes it a good witness that filling
// the field on opening runs no check.
TEST_F(VarAssignDialog, TypingRunsTheCheckAndOpeningDoesNot)
{
    auto stored = args(QString(), QStringLiteral("undef"), QString());
    VarAssignOperationInputWindow dialog(stored);
    open(dialog);
    EXPECT_EQ(dialog.varNameTextField()->text(), QStringLiteral("undef"));
    EXPECT_TRUE(dialog.errorLabel()->text().isEmpty());
    EXPECT_TRUE(dialog.okButton()->isEnabled()) << "showing the stored name is no change";
    retype(dialog.varNameTextField(), QStringLiteral("$"));
    EXPECT_EQ(dialog.errorLabel()->text(), VarAssignOperationInputWindow::kJustDollar);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // Typed after the "$" already in the field, giving "$x". This shows that the error goes away
    // as soon as the name becomes valid.
    QTest::keyClicks(dialog.varNameTextField(), QStringLiteral("x"));
    EXPECT_TRUE(dialog.errorLabel()->text().isEmpty());
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    dialog.varNameTextField()->clear();
    EXPECT_EQ(dialog.errorLabel()->text(), VarAssignOperationInputWindow::kNeedsDollar);
}

// Typing and then clearing the name would disable OK, so an empty name can be confirmed only if
// the field was never changed. It is then stored as "undef".
TEST_F(VarAssignDialog, AnEmptyNameNeverChangedIsStoredAsUndefAndARecordWithoutTableSkipsTheLastRule)
{
    auto fresh = newRecord();
    VarAssignOperationInputWindow empty(fresh);
    open(empty);
    pressOk(empty);
    EXPECT_TRUE(empty.valid);
    EXPECT_EQ(fresh->inputBase, QStringLiteral("undef"));
    EXPECT_EQ(fresh->getAsString(), QStringLiteral(",undef,,-1"));

    auto loaded = newRecord(); // a record read from a saved analysis carries no table
    VarAssignOperationInputWindow noTable(loaded);
    open(noTable);
    // With no table to ask, the other rules still run on every key; the name passes them and must
    // be stored without a lookup.
    retype(noTable.varNameTextField(), QStringLiteral("$anything"));
    EXPECT_TRUE(noTable.okButton()->isEnabled());
    pressOk(noTable);
    EXPECT_EQ(loaded->inputBase, QStringLiteral("$anything"));
}
