/*
 * Checks the dialog that edits a table's name, column headers and column arguments, held in the
 * record's amount, inputBase and outputBase. The two lists use semicolons between entries, and a
 * comma in either one makes OK refuse: one message goes to the fixture's service, the record stays
 * as it was and the dialog stays open. A refusal leaves the dialog usable, so the user can correct
 * the text and press OK again, or cancel.
 */
#include "dialogs/TableOperationInputWindow.h"
#include "DialogTestSupport.h"

using TableDialog = DialogTest;

// Covers the accepted path: texts go in and out without trimming or tidying, and the fields
// without a widget keep their values.
TEST_F(TableDialog, OpensWithTheThreeTextsAndOkWritesThemBackAsTyped)
{
    VariableTable table;
    auto edited = filledRecord(&table);
    // The outer blanks, and the trailing semicolon of the arguments below, would disappear if the
    // dialog trimmed the texts or split and rejoined the lists.
    edited->amount = QStringLiteral(" Hits ");
    edited->inputBase = QStringLiteral("time;item type;item value");
    edited->outputBase = QStringLiteral("$1;$3;$2;");
    TableOperationInputWindow dialog(edited);
    open(dialog);
    EXPECT_EQ(dialog.tableNameTextField()->text(), QStringLiteral(" Hits "));
    EXPECT_EQ(dialog.colHeaderTextField()->text(), QStringLiteral("time;item type;item value"));
    EXPECT_EQ(dialog.colArgTextField()->text(), QStringLiteral("$1;$3;$2;"));
    // Only the headers change, so OK must write the other two back exactly as shown. The new text
    // has an empty entry between its semicolons, which is accepted.
    dialog.colHeaderTextField()->setText(QStringLiteral("a;;b"));
    pressOk(dialog);
    EXPECT_TRUE(dialog.valid);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(edited->amount, QStringLiteral(" Hits "));
    EXPECT_EQ(edited->inputBase, QStringLiteral("a;;b"));
    EXPECT_EQ(edited->outputBase, QStringLiteral("$1;$3;$2;"));
    EXPECT_EQ(edited->outputFormat, QStringLiteral("format, kept"));
    EXPECT_EQ(edited->truncationSize, 42);
    EXPECT_EQ(edited->varTable, &table);
    EXPECT_TRUE(service->messages.isEmpty());

    TableOperationInputWindow empty(newRecord());
    open(empty);
    pressOk(empty);
    EXPECT_TRUE(empty.valid) << "empty name and lists are accepted";
    EXPECT_EQ(empty.operationDesc->getAsString(), QStringLiteral(",,,-1"));
}

// The comma rule covers the two lists but not the name: "t,u" passes with "a;b" and "$1;$2", and
// fails only once a list holds a comma too.
TEST_F(TableDialog, ACommaInAListIsRefusedWithOneMessageAndTheDialogStaysOpen)
{
    struct Case
    {
        const char *name, *headers, *arguments;
        const QString* message; // nullptr: accepted
    };
    // The cases hold the address of the expected message, which leaves nullptr free to mark an
    // accepted input.
    const QString* lists = &TableOperationInputWindow::kListCommaMessage;
    // A comma counts at any position, alone, leading or trailing. With commas in both lists there
    // is still just one message. The number of entries is not compared: three headers with two
    // arguments are accepted.
    const Case cases[] = {
        {"t", "a,b", "$1;$2", lists},
        {"t", "a;b", "$1,$2", lists},
        {"t", "a,b", "$1,$2", lists},
        {"t", ",", "", lists},
        {"t", "a;b,", "$1", lists},
        {"t", "", ",$1", lists},
        {"t,u", "a,b", "$1", lists},
        {"t,u", "a;b", "$1;$2", nullptr},
        {",", "a", "$1", nullptr},
        {"", "", "", nullptr},
        {"t", "a;b;c", "$1;$2", nullptr},
        {"Table: x", "a b", "$1 $2", nullptr},
    };
    VariableTable table;
    for (const Case& c : cases) {
        // The service outlives the single case, so messages of an earlier refusal would upset the
        // counts below.
        service->messages.clear();
        auto edited = filledRecord(&table);
        // A refusal must leave even the valid fields unwritten. With "t,u" and "a,b" the name
        // alone could be stored, yet amount has to keep its old text, so the check must come
        // before the first write.
        const OperationDescriptor before = *edited;
        TableOperationInputWindow dialog(edited);
        open(dialog);
        dialog.tableNameTextField()->setText(QString::fromUtf8(c.name));
        dialog.colHeaderTextField()->setText(QString::fromUtf8(c.headers));
        dialog.colArgTextField()->setText(QString::fromUtf8(c.arguments));
        pressOk(dialog);
        const std::string what = std::string(c.name) + " | " + c.headers + " | " + c.arguments;
        if (!c.message) {
            EXPECT_TRUE(dialog.valid) << what;
            EXPECT_FALSE(dialog.isVisible()) << what;
            EXPECT_TRUE(service->messages.isEmpty()) << what;
            EXPECT_EQ(edited->amount, QString::fromUtf8(c.name));
            expectSurvivesTextForm(*edited);
            continue;
        }
        EXPECT_FALSE(dialog.valid) << what;
        EXPECT_TRUE(dialog.isVisible()) << what;
        // Stops the test here if there is no message, since the next lines index the list.
        ASSERT_EQ(service->messages.size(), 1) << what;
        EXPECT_EQ(service->messages[0].message, *c.message) << what;
        EXPECT_EQ(service->messages[0].title, QStringLiteral("Uh-oh!"));
        expectSameSixFields(*edited, before);
        EXPECT_EQ(dialog.colHeaderTextField()->text(), QString::fromUtf8(c.headers)) << "nothing is cleared";
    }
}

// A refused OK must not leave the dialog stuck: the same object accepts the corrected text, and
// valid turns from false to true.
TEST_F(TableDialog, ARefusalCanBeCorrectedOrAbandoned)
{
    auto edited = args(QStringLiteral("t"), QStringLiteral("old"), QStringLiteral("$1"));
    TableOperationInputWindow corrected(edited);
    open(corrected);
    corrected.colHeaderTextField()->setText(QStringLiteral("a,b"));
    pressOk(corrected);
    ASSERT_FALSE(corrected.valid);
    corrected.colHeaderTextField()->setText(QStringLiteral("a;b"));
    pressOk(corrected);
    EXPECT_TRUE(corrected.valid);
    EXPECT_EQ(edited->inputBase, QStringLiteral("a;b"));

    // Opens on the record the first dialog has just changed. The refused "$1,$2" followed by
    // Cancel must leave the arguments at "$1".
    TableOperationInputWindow abandoned(edited);
    open(abandoned);
    abandoned.colArgTextField()->setText(QStringLiteral("$1,$2"));
    pressOk(abandoned);
    abandoned.cancelButton()->click();
    EXPECT_FALSE(abandoned.valid);
    EXPECT_FALSE(abandoned.isVisible());
    EXPECT_EQ(edited->outputBase, QStringLiteral("$1"));
}
