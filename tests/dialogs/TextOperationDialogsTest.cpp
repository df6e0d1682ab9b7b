/*
 * Checks the dialogs for prefix, postfix, replace, insert, substring and condition arguments,
 * which store what was typed without trimming or refusing it. Each test fills a record, opens a
 * dialog on it, changes the text fields, presses OK and reads the shared record back, including
 * fields the dialog has no widget for. The exceptions to storing as typed are two defaults for an
 * empty first field: "1" for insert and "0" for substring. Many cases end with
 * expectSurvivesTextForm, because commas and backslashes in a text must also survive the record's
 * comma-separated form.
 */
#include "DialogTestSupport.h"
#include "dialogs/ArgumentDialogTable.h"
#include "dialogs/ConditionalOperationInputWindow.h"
#include "dialogs/InsertStrOperationInputWindow.h"
#include "dialogs/PrefixStrOperationInputWindow.h"
#include "dialogs/PstfixStrOperationInputWindow.h"
#include "dialogs/ReplaceStrOperationInputWindow.h"
#include "dialogs/SubStrOperationInputWindow.h"

using TextOperationDialogs = DialogTest;

namespace {

// The texts a text argument must keep exactly: blanks, commas, parentheses, backslashes.
const char* const kTexts[] = {"", "x", "  pre, fix ) ", ",", "a\\", "\\,", "(", "Ünï ©ode"};

} // namespace

// Both dialogs use inputBase, so one body serves them; only the way to reach the text field
// differs.
TEST_F(TextOperationDialogs, PrefixAndPostfixShowAndStoreTheirTextInInputBaseAlone)
{
    VariableTable table;
    for (const char* text : kTexts) {
        for (int postfix = 0; postfix < 2; ++postfix) {
            auto edited = filledRecord(&table);
            edited->inputBase = QString::fromUtf8(text);
            // Held through the base class so that opening and pressing OK are written once. The
            // field accessor exists on the concrete type, so it is called before the move. Moving
            // the unique_ptr leaves the dialog where it is, and the field pointer stays valid.
            std::unique_ptr<ArgumentDialog> dialog;
            QLineEdit* field = nullptr;
            if (postfix) {
                auto made = std::make_unique<PstfixStrOperationInputWindow>(edited);
                field = made->appendTextField();
                dialog = std::move(made);
            } else {
                auto made = std::make_unique<PrefixStrOperationInputWindow>(edited);
                field = made->prependTextField();
                dialog = std::move(made);
            }
            open(*dialog);
            EXPECT_EQ(field->text(), QString::fromUtf8(text)) << text;
            // Adds to the shown text rather than retyping it, so a change is stored in every
            // round, also for the empty text, which becomes ", more".
            field->setText(QString::fromUtf8(text) + QStringLiteral(", more"));
            pressOk(*dialog);
            EXPECT_TRUE(dialog->valid);
            EXPECT_EQ(edited->inputBase, QString::fromUtf8(text) + QStringLiteral(", more"));
            EXPECT_EQ(edited->amount, QStringLiteral("amount, kept"));
            EXPECT_EQ(edited->outputBase, QStringLiteral("output"));
            EXPECT_EQ(edited->outputFormat, QStringLiteral("format, kept"));
            EXPECT_EQ(edited->truncationSize, 42);
            EXPECT_EQ(edited->varTable, &table);
            expectSurvivesTextForm(*edited);
        }
    }
    // An empty text gets no default here. The result ",,,-1" is three empty fields and the width
    // of a new record.
    PrefixStrOperationInputWindow prefix(newRecord());
    open(prefix);
    pressOk(prefix);
    EXPECT_TRUE(prefix.valid) << "an empty prefix is accepted";
    EXPECT_EQ(prefix.operationDesc->getAsString(), QStringLiteral(",,,-1"));
}

// The text to look for is in inputBase and its replacement in outputBase; amount and
// truncationSize belong to neither field and must keep "keep" and 7.
TEST_F(TextOperationDialogs, ReplaceShowsAndStoresBothTextsAsTyped)
{
    for (const char* from : kTexts) {
        auto edited = args(QStringLiteral("keep"), QString::fromUtf8(from), QStringLiteral("with, comma"), 7);
        ReplaceStrOperationInputWindow dialog(edited);
        open(dialog);
        EXPECT_EQ(dialog.toReplaceTextField()->text(), QString::fromUtf8(from));
        EXPECT_EQ(dialog.replaceWithTextField()->text(), QStringLiteral("with, comma"));
        // Wraps the text in blanks to catch trimming: "x" becomes " x ", and the empty text
        // becomes two blanks. The other field gets the text without them, so the two stored values
        // differ and swapped fields would be noticed.
        dialog.toReplaceTextField()->setText(QStringLiteral(" %1 ").arg(QString::fromUtf8(from)));
        dialog.replaceWithTextField()->setText(QString::fromUtf8(from));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->inputBase, QStringLiteral(" %1 ").arg(QString::fromUtf8(from)));
        EXPECT_EQ(edited->outputBase, QString::fromUtf8(from));
        EXPECT_EQ(edited->amount, QStringLiteral("keep"));
        EXPECT_EQ(edited->truncationSize, 7);
        expectSurvivesTextForm(*edited);
    }
}

// Insert and substring read the same three record fields, so one record serves both; neither
// dialog is confirmed, which leaves it unchanged for the second.
TEST_F(TextOperationDialogs, InsertAndSubstringShowTheirThreeTextsAndOfferLeftAndRight)
{
    // "middle" and "left" match no row of the box exactly. They must appear as they are, neither
    // replaced by a row nor corrected to "Left".
    for (const auto& in :
         {newRecord(), args("3", ",", "Right"), args("x", "  ", "middle"), args("2", "4", "left")}) {
        InsertStrOperationInputWindow insert(in);
        open(insert);
        EXPECT_EQ(insert.everyNthPosTextField()->text(), in->amount);
        EXPECT_EQ(insert.toInsertTextField()->text(), in->inputBase);
        EXPECT_EQ(insert.startPosComboBox()->currentText(), in->outputBase) << "the side is shown as stored";
        // Ends the test on a wrong row count, before rows 0 and 1 are read.
        ASSERT_EQ(insert.startPosComboBox()->count(), 2);
        EXPECT_EQ(insert.startPosComboBox()->itemText(0), QStringLiteral("Left"));
        EXPECT_EQ(insert.startPosComboBox()->itemText(1), QStringLiteral("Right"));

        SubStrOperationInputWindow sub(in);
        open(sub);
        EXPECT_EQ(sub.startPosTextField()->text(), in->amount);
        EXPECT_EQ(sub.numCharTextField()->text(), in->inputBase);
        EXPECT_EQ(sub.startPosComboBox()->currentText(), in->outputBase);
        EXPECT_EQ(sub.startPosComboBox()->count(), 2);
    }
}

// The two dialogs share their cases because they differ only in the default for an empty first
// field. The second field and the side have none and may stay empty.
TEST_F(TextOperationDialogs, InsertStoresOneForAnEmptyStepAndSubstringZeroForAnEmptyStart)
{
    struct Case
    {
        const char *first, *second, *side;
        const char *insertAmount, *subAmount;
    };
    // Only a truly empty text triggers the default: "" gives "1" for insert and "0" for substring,
    // while a single blank is stored as a blank. Texts that are no number, such as "x", and
    // negative ones such as "-3" pass as typed.
    const Case cases[] = {
        {"", "", "", "1", "0"},         {" ", ",", "Right", " ", " "},         {"3", "_", "right", "3", "3"},
        {"x", "abc", "Left", "x", "x"}, {"-3", "1,000", "middle", "-3", "-3"},
    };
    VariableTable table;
    for (const Case& c : cases) {
        auto inserted = filledRecord(&table);
        InsertStrOperationInputWindow insert(inserted);
        open(insert);
        insert.everyNthPosTextField()->setText(QString::fromUtf8(c.first));
        insert.toInsertTextField()->setText(QString::fromUtf8(c.second));
        insert.startPosComboBox()->setEditText(QString::fromUtf8(c.side));
        pressOk(insert);
        EXPECT_TRUE(insert.valid);
        EXPECT_EQ(inserted->amount, QString::fromUtf8(c.insertAmount)) << c.first;
        EXPECT_EQ(inserted->inputBase, QString::fromUtf8(c.second));
        EXPECT_EQ(inserted->outputBase, QString::fromUtf8(c.side));
        EXPECT_EQ(inserted->outputFormat, QStringLiteral("format, kept"));
        EXPECT_EQ(inserted->truncationSize, 42);
        expectSurvivesTextForm(*inserted);

        // A record of its own, because the insert dialog has already overwritten the first one,
        // and its default would hide that of the substring dialog.
        auto cut = filledRecord(&table);
        SubStrOperationInputWindow sub(cut);
        open(sub);
        sub.startPosTextField()->setText(QString::fromUtf8(c.first));
        sub.numCharTextField()->setText(QString::fromUtf8(c.second));
        sub.startPosComboBox()->setEditText(QString::fromUtf8(c.side));
        pressOk(sub);
        EXPECT_TRUE(sub.valid);
        EXPECT_EQ(cut->amount, QString::fromUtf8(c.subAmount)) << c.first;
        EXPECT_EQ(cut->inputBase, QString::fromUtf8(c.second)) << "an empty count gets no default";
        EXPECT_EQ(cut->outputBase, QString::fromUtf8(c.side));
        EXPECT_EQ(cut->varTable, &table);
        expectSurvivesTextForm(*cut);
    }
    // The cases above type the side; this one picks a row. Row 1 has to arrive in the record as
    // "Right", not as an index.
    InsertStrOperationInputWindow chosen(newRecord());
    open(chosen);
    chosen.startPosComboBox()->setCurrentIndex(1);
    pressOk(chosen);
    EXPECT_EQ(chosen.operationDesc->outputBase, QStringLiteral("Right"))
        << "a chosen row is stored as its text";
}

// The prompt is completed on opening, not in the constructor: it reads "If" before, and afterwards
// names the tested value, with empty quotes when none was given.
TEST_F(TextOperationDialogs, ConditionalPromptNamesTheArgumentAndThePatternIsStoredAsTyped)
{
    ConditionalOperationInputWindow unnamed(newRecord());
    EXPECT_EQ(unnamed.IfCondLabel()->text(), QStringLiteral("If"));
    open(unnamed);
    EXPECT_EQ(unnamed.IfCondLabel()->text(), QStringLiteral("If \"\" equals.... "));

    // The editors open it through the table, which names the tested value.
    auto pattern = args(QStringLiteral("^(\\d+),x$"), QStringLiteral("in"), QStringLiteral("out"), 3);
    // This open builds the dialog from the table entry for "if"; the fixture's open two lines
    // below shows it. The cast relies on that entry creating a ConditionalOperationInputWindow, as
    // static_cast checks nothing at run time.
    auto dialog = argumentDialogKindFor(u"if")->open(pattern, {});
    auto& conditional = static_cast<ConditionalOperationInputWindow&>(*dialog);
    open(conditional);
    EXPECT_EQ(conditional.IfCondLabel()->text(), QStringLiteral("If match argument equals.... "));
    EXPECT_EQ(conditional.conditionalTextField()->text(), QStringLiteral("^(\\d+),x$"));
    for (const char* typed : {"", " a|b ", "([unclosed", "a,b,c"}) {
        conditional.conditionalTextField()->setText(QString::fromUtf8(typed));
        // Writes the field to the record without closing the dialog, so one dialog can take all
        // four texts. "([unclosed" is no valid pattern and is stored all the same: the dialog does
        // not test the expression.
        conditional.populateOpDesc();
        EXPECT_EQ(pattern->amount, QString::fromUtf8(typed));
        EXPECT_EQ(pattern->inputBase, QStringLiteral("in"));
        EXPECT_EQ(pattern->truncationSize, 3);
        expectSurvivesTextForm(*pattern);
    }
    pressOk(conditional);
    EXPECT_TRUE(conditional.valid);
}
