/*
 * Runs one set of cases over the shift, AND and OR dialogs, which differ here only in how they
 * show an unknown base code and in their captions. A case builds a record, hands it to a factory
 * from dialogs(), opens the dialog, reads or fills its widgets and, where storing is tested,
 * presses OK. Test and dialog share the record through a shared_ptr, so what OK wrote is read from
 * the test's own pointer. Where a record must stay unchanged, a copy taken before opening is the
 * reference.
 */
#include "DialogTestSupport.h"
#include "dialogs/AndOperationInputWindow.h"
#include "dialogs/OrOperationInputWindow.h"
#include "dialogs/ShiftOperationInputWindow.h"

#include <functional>
#include <limits>

namespace {

using Maker =
    std::function<std::unique_ptr<NumberOperationInputWindow>(std::shared_ptr<OperationDescriptor>)>;

// One dialog under test, reduced to a factory so that the loops work through the common base class
// and need no template or repeated test body.
struct NumberDialog
{
    // Put into the failure messages, since the same case runs once per dialog and would otherwise
    // not tell which one failed.
    const char* name;
    // Takes the record by shared_ptr, so the caller keeps its own handle on the object that OK
    // writes to.
    Maker make;
    // The AND and OR dialogs show a stored code that is no base as it is; the shift dialog as
    // "Decimal".
    bool showsUnknownCodes;
};

// The shift, AND and OR dialogs behave alike; every case runs on all three.
const std::vector<NumberDialog>& dialogs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid in every test. Each lambda returns its concrete dialog type, and std::function
    // converts that pointer to the base class pointer named in Maker.
    static const std::vector<NumberDialog> all = {
        {"shift", [](auto r) { return std::make_unique<ShiftOperationInputWindow>(std::move(r)); }, false},
        {"and", [](auto r) { return std::make_unique<AndOperationInputWindow>(std::move(r)); }, true},
        {"or", [](auto r) { return std::make_unique<OrOperationInputWindow>(std::move(r)); }, true},
    };
    return all;
}

} // namespace

using NumberOperationDialogs = DialogTest;

// Opening must only translate and show: codes become labels, while the amount and the width appear
// as stored, even when the width is one that OK would replace.
TEST_F(NumberOperationDialogs, ARecordOpensAsItsValueBaseLabelsAndStoredWidth)
{
    struct Case
    {
        std::shared_ptr<OperationDescriptor> in;
        const char* amount;
        // What the shift dialog shows, then the AND and OR dialogs.
        const char *inputLabel, *outputLabel, *bitwiseInputLabel, *bitwiseOutputLabel;
        const char* width;
    };
    // Codes match without regard to letter case ("H" gives "Hex") but not with blanks or as
    // labels: " h" and "hex" are unknown. For {"1", "f", "hex", 65} the shift dialog shows
    // "Decimal" twice, while AND and OR show "f" and "hex"; all three show the width "65".
    const Case cases[] = {
        {newRecord(), "", "Decimal", "Decimal", "", "", "-1"},
        {args("3", "h", "b", 16), "3", "Hex", "Binary", "Hex", "Binary", "16"},
        {args("&hF", "H", "B", 8), "&hF", "Hex", "Binary", "Hex", "Binary", "8"},
        {args(" 2 ", "D", "d", 1), " 2 ", "Decimal", "Decimal", "Decimal", "Decimal", "1"},
        {args("1", "x", "", 64), "1", "Decimal", "Decimal", "x", "", "64"},
        {args("1", "f", "hex", 65), "1", "Decimal", "Decimal", "f", "hex", "65"},
        {args("1", "b", "h", 0), "1", "Binary", "Hex", "Binary", "Hex", "0"},
        {args("1", "b", "h", 100), "1", "Binary", "Hex", "Binary", "Hex", "100"},
        {args("1", "d", " h", -7), "1", "Decimal", "Decimal", "Decimal", " h", "-7"},
    };
    for (const NumberDialog& kind : dialogs()) {
        for (const Case& c : cases) {
            // The three dialogs take turns on the same record, so a write during opening would
            // spoil the later rounds as well. The copy lets the end of the loop body prove that
            // none took place.
            const OperationDescriptor before = *c.in;
            auto dialog = kind.make(c.in);
            open(*dialog);
            const std::string what = std::string(kind.name) + " " + c.in->getAsString().toStdString();
            EXPECT_EQ(dialog->shiftAmountTextField()->text(), QString::fromUtf8(c.amount)) << what;
            EXPECT_EQ(dialog->inputBaseComboBox()->currentText(),
                      QString::fromUtf8(kind.showsUnknownCodes ? c.bitwiseInputLabel : c.inputLabel))
                << what;
            EXPECT_EQ(dialog->outputBaseComboBox()->currentText(),
                      QString::fromUtf8(kind.showsUnknownCodes ? c.bitwiseOutputLabel : c.outputLabel))
                << what;
            EXPECT_EQ(dialog->truncationSizeTextField()->text(), QString::fromUtf8(c.width)) << what;
            ASSERT_EQ(dialog->inputBaseComboBox()->count(), 3);
            EXPECT_EQ(dialog->outputBaseComboBox()->itemText(2), QStringLiteral("Binary"));
            expectSameSixFields(*c.in, before);
        }
    }
}

// What opening shows unchanged, OK still normalises. With width 65 the record "5,x,,65" becomes
// "5,d,d,-1", also in the AND and OR dialogs, where the unknown "x" stands visibly in the box.
TEST_F(NumberOperationDialogs, OkOnAStoredWidthOutsideTheRangeOrAnUnknownCodeStoresTheDefaults)
{
    // The accepted range is 1 to 64, so 0 and 65 are its nearest outside neighbours. The largest
    // qint64 checks that a width beyond 32 bits is still shown with all its digits.
    const qint64 widths[] = {0, 65, 100, -7, std::numeric_limits<qint64>::max()};
    for (const NumberDialog& kind : dialogs()) {
        for (const qint64 width : widths) {
            // OK rewrites the record, so each width and each dialog needs a fresh one.
            auto edited = args("5", "x", "", width);
            auto dialog = kind.make(edited);
            open(*dialog);
            EXPECT_EQ(dialog->truncationSizeTextField()->text(), QString::number(width)) << kind.name;
            pressOk(*dialog);
            EXPECT_TRUE(dialog->valid) << kind.name;
            EXPECT_EQ(edited->getAsString(), QStringLiteral("5,d,d,-1")) << kind.name << " " << width;
        }
    }
}

// Fixes the default of each field: an empty amount becomes "1", a base text that is no label
// becomes "d", and a width that is no number from 1 to 64 becomes -1. None of these inputs is
// refused.
TEST_F(NumberOperationDialogs, TypedFieldsWriteTheRecordWithTheirDefaults)
{
    struct Case
    {
        const char *amount, *inputText, *outputText, *widthText;
        const char *storedAmount, *storedInput, *storedOutput;
        qint64 storedWidth;
    };
    // The fields treat blanks differently. The amount keeps them, and "   " does not count as
    // empty; a base label must match without them, so " Hex" falls back to "d" although "hex"
    // gives "h"; the width ignores them, so " 8 " is stored as 8. Codes and numbers are no labels
    // either: "h" and "16" both end as "d".
    const Case cases[] = {
        {"", "Decimal", "Decimal", "-1", "1", "d", "d", -1},
        {"3", "Hex", "Binary", "16", "3", "h", "b", 16},
        {" 3 ", "hex", "BINARY", "1", " 3 ", "h", "b", 1},
        {"abc", "HEX", "decimal", "64", "abc", "h", "d", 64},
        {"0", "Hexadecimal", "h", "0", "0", "d", "d", -1},
        {"&b1111", "16", " Hex", "65", "&b1111", "d", "d", -1},
        {"   ", "", "Hex ", "-5", "   ", "d", "d", -1},
        {"1, 2", "Binary", "Hex", "", "1, 2", "b", "h", -1},
        {"\\", "Binary", "Hex", "abc", "\\", "b", "h", -1},
        {"5", "Decimal", "Hex", " 8 ", "5", "d", "h", 8},
    };
    VariableTable table;
    for (const NumberDialog& kind : dialogs()) {
        for (const Case& c : cases) {
            // Starts from a record whose fields are already filled, so a field the dialog must not
            // touch, such as outputFormat, has a value that could be lost.
            auto edited = filledRecord(&table);
            auto dialog = kind.make(edited);
            open(*dialog);
            dialog->shiftAmountTextField()->setText(QString::fromUtf8(c.amount));
            // setEditText changes the text but not the selected row, so the dialog has to go by
            // the text; the row index would still name the old choice.
            dialog->inputBaseComboBox()->setEditText(QString::fromUtf8(c.inputText));
            dialog->outputBaseComboBox()->setEditText(QString::fromUtf8(c.outputText));
            dialog->truncationSizeTextField()->setText(QString::fromUtf8(c.widthText));
            pressOk(*dialog);
            const std::string what =
                std::string(kind.name) + " amount \"" + c.amount + "\" width \"" + c.widthText + '"';
            EXPECT_TRUE(dialog->valid) << what;
            EXPECT_FALSE(dialog->isVisible()) << what;
            EXPECT_EQ(edited->amount, QString::fromUtf8(c.storedAmount)) << what;
            EXPECT_EQ(edited->inputBase, QString::fromUtf8(c.storedInput)) << what;
            EXPECT_EQ(edited->outputBase, QString::fromUtf8(c.storedOutput)) << what;
            EXPECT_EQ(edited->truncationSize, c.storedWidth) << what;
            EXPECT_EQ(edited->outputFormat, QStringLiteral("format, kept")) << what;
            EXPECT_EQ(edited->varTable, &table) << what;
            // Amounts such as "1, 2" and a lone backslash are the hard cases here, because the
            // text form separates its fields by commas.
            expectSurvivesTextForm(*edited);
        }
    }
}

// Needs a record already in normal form: lower-case codes and a width within 1 to 64. "h" is shown
// as "Hex" and goes back as "h", so no default applies and the round trip must be exact.
TEST_F(NumberOperationDialogs, OkWithoutChangesGivesBackTheRecordItOpenedWith)
{
    for (const NumberDialog& kind : dialogs()) {
        auto edited = args("&hF", "h", "b", 8);
        const OperationDescriptor before = *edited;
        auto dialog = kind.make(edited);
        open(*dialog);
        pressOk(*dialog);
        EXPECT_TRUE(dialog->valid) << kind.name;
        expectSameSixFields(*edited, before);
        EXPECT_EQ(edited->getAsString(), QStringLiteral("&hF,h,b,8")) << kind.name;
    }
}

// The dialogs are never opened here, so the title and captions have to be in place once the
// constructor returns.
TEST_F(NumberOperationDialogs, TitlesAndCaptionsNameTheirOwnOperation)
{
    ShiftOperationInputWindow shift(newRecord());
    AndOperationInputWindow andDialog(newRecord());
    OrOperationInputWindow orDialog(newRecord());
    EXPECT_EQ(shift.windowTitle(), QStringLiteral("Shift Operation Arguments"));
    EXPECT_EQ(andDialog.windowTitle(), QStringLiteral("AND Operation Arguments"));
    EXPECT_EQ(orDialog.windowTitle(), QStringLiteral("OR Operation Arguments"));
    EXPECT_EQ(shift.Label1()->text(), QStringLiteral("Shift Amount"));
    EXPECT_EQ(andDialog.Label1()->text(), QStringLiteral("AND With"));
    EXPECT_EQ(orDialog.Label1()->text(), QStringLiteral("OR With"));
    EXPECT_TRUE(shift.helpTextArea()->toPlainText().startsWith(
        QStringLiteral("Enter the parameters for the shift operation.")));
    EXPECT_TRUE(andDialog.helpTextArea()->toPlainText().startsWith(
        QStringLiteral("Enter the parameters for the shift operation.")));
    EXPECT_TRUE(orDialog.helpTextArea()->toPlainText().startsWith(
        QStringLiteral("Enter the parameters for the shift operation.")));
    EXPECT_TRUE(shift.helpTextArea()->isReadOnly());
}
