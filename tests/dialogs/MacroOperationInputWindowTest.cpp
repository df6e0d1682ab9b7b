#include "dialogs/MacroOperationInputWindow.h"
#include "DialogTestSupport.h"
#include "vars/MacroTable.h"

using MacroDialog = DialogTest;

namespace {

std::shared_ptr<MacroTable> tableOf(const QStringList& names)
{
    auto table = std::make_shared<MacroTable>();
    for (const QString& name : names)
        table->storeMacro(MacroTable::makeMacro(name, nullptr));
    return table;
}

} // namespace

TEST_F(MacroDialog, OffersTheTablesMacrosInItsOrderAndShowsTheStoredName)
{
    struct Case
    {
        QStringList macros;
        const char* stored;
    };
    const Case cases[] = {
        {{}, ""},
        {{"zeta", "Alpha", "mid"}, "Alpha"},
        {{"zeta", "Alpha"}, "gone since"},
        {{"one"}, ""},
    };
    for (const Case& c : cases) {
        auto table = tableOf(c.macros);
        auto edited = args(QString::fromUtf8(c.stored), QString(), QString());
        MacroOperationInputWindow dialog(edited, table);
        open(dialog);
        EXPECT_EQ(rowsOf(dialog.macroNameComboBox()), c.macros) << "no sort of its own";
        EXPECT_EQ(dialog.macroNameComboBox()->currentText(), QString::fromUtf8(c.stored))
            << "a name no longer in the table is shown unchanged";
        EXPECT_EQ(table->macros.count(), c.macros.size()) << "the table is only read";
    }
}

TEST_F(MacroDialog, OkWritesTheChosenOrTypedNameIntoAmountOnly)
{
    VariableTable variables;
    auto table = tableOf({"first", "second"});
    struct Case
    {
        int row; // -1: typed
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {1, "", "second"}, {-1, " Not There ", " Not There "}, {-1, "", ""}, {-1, "a,b", "a,b"}};
    for (const Case& c : cases) {
        auto edited = filledRecord(&variables);
        MacroOperationInputWindow dialog(edited, table);
        open(dialog);
        if (c.row >= 0)
            dialog.macroNameComboBox()->setCurrentIndex(c.row);
        else
            dialog.macroNameComboBox()->setEditText(QString::fromUtf8(c.typed));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->amount, QString::fromUtf8(c.stored));
        EXPECT_EQ(edited->inputBase, QStringLiteral("input, kept"));
        EXPECT_EQ(edited->outputFormat, QStringLiteral("format, kept"));
        EXPECT_EQ(edited->varTable, &variables);
        expectSurvivesTextForm(*edited);
    }
}

TEST_F(MacroDialog, WithoutARecordTheFirstRowIsChosenAndWithoutATableOpeningFails)
{
    MacroOperationInputWindow noRecord(nullptr, tableOf({"first", "second"}));
    open(noRecord);
    EXPECT_EQ(noRecord.macroNameComboBox()->currentText(), QStringLiteral("first"));

    MacroOperationInputWindow noTable(newRecord(), nullptr);
    open(noTable);
    ASSERT_EQ(service->messages.size(), 1);
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("NilObjectException")));
    EXPECT_EQ(noTable.macroNameComboBox()->count(), 0);
    EXPECT_EQ(noTable.windowTitle(), QStringLiteral("Macro Operation Arguments"));
}
