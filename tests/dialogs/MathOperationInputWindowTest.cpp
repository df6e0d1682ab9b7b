#include "dialogs/MathOperationInputWindow.h"
#include "DialogTestSupport.h"

using MathOperationDialog = DialogTest;

TEST_F(MathOperationDialog, ARecordOpensAsItsEquationBasesAndWidthOrFormat)
{
    struct Case
    {
        std::shared_ptr<OperationDescriptor> in;
        const char *equation, *inputLabel, *outputLabel, *width;
    };
    const Case cases[] = {
        {newRecord(), "", "Decimal", "Decimal", "-1"},
        {args("$x*2", "f", "f", -1, "0.0"), "$x*2", "Double", "Double", "0.0"},
        {args("$x+1", "h", "h", 16, "ignored"), "$x+1", "Hex", "Hex", "16"},
        {args("$x", "H", "F", -1, "#,##0.00"), "$x", "Hex", "Double", "#,##0.00"},
        {args("$x", "B", "b", 64), "$x", "Binary", "Binary", "64"},
        {args("$x", "q", "z", 99, "x"), "$x", "Decimal", "Decimal", "99"},
        {args("$x", "d", "d", 0), "$x", "Decimal", "Decimal", "0"},
        {args("$x", "h", "b", -20), "$x", "Hex", "Binary", "-20"},
        {args("max($x, 2)", "d", "f", 8, ""), "max($x, 2)", "Decimal", "Double", ""},
    };
    for (const Case& c : cases) {
        MathOperationInputWindow dialog(c.in);
        open(dialog);
        const std::string what = c.in->getAsString().toStdString();
        EXPECT_EQ(dialog.equationTextField()->text(), QString::fromUtf8(c.equation)) << what;
        EXPECT_EQ(dialog.inputBaseComboBox()->currentText(), QString::fromUtf8(c.inputLabel)) << what;
        EXPECT_EQ(dialog.outputBaseComboBox()->currentText(), QString::fromUtf8(c.outputLabel)) << what;
        EXPECT_EQ(dialog.truncationSizeTextField()->text(), QString::fromUtf8(c.width)) << what;
        EXPECT_EQ(dialog.outputBaseComboBox()->count(), 4);
        EXPECT_EQ(dialog.outputBaseComboBox()->itemText(3), QStringLiteral("Double"));
    }
}

TEST_F(MathOperationDialog, TypedFieldsWriteAWidthForIntegersAndAFormatForDoubles)
{
    struct Case
    {
        const char *equation, *inputText, *outputText, *widthText;
        const char *storedInput, *storedOutput;
        qint64 storedWidth;
        const char* storedFormat;
    };
    // The record opens with the format "old", which only a Double output replaces.
    const Case cases[] = {
        {"", "Decimal", "Decimal", "-1", "d", "d", -1, "old"},
        {"$x*2", "Decimal", "Double", "-1", "d", "f", -1, "#.##"},
        {"$x/3", "double", "DOUBLE", "0.000", "f", "f", -1, "0.000"},
        {"$x/3", "Hex", "Double", "", "h", "f", -1, ""},
        {"$x/3", "Hex", "Double", "#,##0.00", "h", "f", -1, "#,##0.00"},
        {"$x+1", "Hex", "Hex", "16", "h", "h", 16, "old"},
        {"$x+1", "Binary", "binary", "1", "b", "b", 1, "old"},
        {"$x+1", "Decimal", "Decimal", "64", "d", "d", 64, "old"},
        {"$x+1", "Decimal", "Decimal", "0", "d", "d", -1, "old"},
        {"$x+1", "Decimal", "Decimal", "65", "d", "d", -1, "old"},
        {"$x+1", "Decimal", "Decimal", "abc", "d", "d", -1, "old"},
        {"$x+1", "Decimal", "Decimal", "", "d", "d", -1, "old"},
        {"max($x, 2), min(1,2)", "Octal", "", "8", "d", "d", 8, "old"},
    };
    VariableTable table;
    for (const Case& c : cases) {
        auto edited = args("before", "h", "f", 12, "old");
        edited->varTable = &table;
        MathOperationInputWindow dialog(edited);
        open(dialog);
        dialog.equationTextField()->setText(QString::fromUtf8(c.equation));
        dialog.inputBaseComboBox()->setEditText(QString::fromUtf8(c.inputText));
        dialog.outputBaseComboBox()->setEditText(QString::fromUtf8(c.outputText));
        dialog.truncationSizeTextField()->setText(QString::fromUtf8(c.widthText));
        pressOk(dialog);
        const std::string what = std::string(c.outputText) + " width \"" + c.widthText + '"';
        EXPECT_TRUE(dialog.valid) << what;
        EXPECT_EQ(edited->amount, QString::fromUtf8(c.equation)) << what;
        EXPECT_EQ(edited->inputBase, QString::fromUtf8(c.storedInput)) << what;
        EXPECT_EQ(edited->outputBase, QString::fromUtf8(c.storedOutput)) << what;
        EXPECT_EQ(edited->truncationSize, c.storedWidth) << what;
        EXPECT_EQ(edited->outputFormat, QString::fromUtf8(c.storedFormat)) << what;
        EXPECT_EQ(edited->varTable, &table);
        expectSurvivesTextForm(*edited);
    }
}

TEST_F(MathOperationDialog, OkOnAStoredWidthOutsideTheRangeOrAnUnknownCodeStoresTheDefaults)
{
    auto edited = args("$x+1", "q", "z", 99, "kept");
    MathOperationInputWindow dialog(edited);
    open(dialog);
    EXPECT_EQ(dialog.truncationSizeTextField()->text(), QStringLiteral("99"));
    pressOk(dialog);
    EXPECT_EQ(edited->getAsString(), QStringLiteral("$x+1,d,d,-1"));
    EXPECT_EQ(edited->outputFormat, QStringLiteral("kept"));
}

TEST_F(MathOperationDialog, OpenedWithoutARecordShowsTheDefaultsAndTheOrDialogsTitle)
{
    MathOperationInputWindow dialog(nullptr);
    open(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("OR Operation Arguments"));
    EXPECT_EQ(dialog.inputBaseComboBox()->currentText(), QStringLiteral("Decimal"));
    EXPECT_EQ(dialog.outputBaseComboBox()->currentText(), QStringLiteral("Decimal"));
    EXPECT_TRUE(dialog.equationTextField()->text().isEmpty());
    EXPECT_EQ(dialog.truncationSizeTextField()->text(), QStringLiteral("-1"));
}
