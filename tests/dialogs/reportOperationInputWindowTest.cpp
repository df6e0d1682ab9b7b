/*
 * Checks both directions between a stored report operation and its dialog: the record's text
 * fields choose the radio items on opening, and OK turns the chosen items back into text. Each
 * test walks a table of cases with a fresh record and dialog per row. The test keeps its own
 * pointer to the record it hands over and reads the result through it after OK.
 */
#include "dialogs/reportOperationInputWindow.h"
#include "DialogTestSupport.h"

using ReportDialog = DialogTest;

TEST_F(ReportDialog, StoredValuesOpenAsTheirRadioItemsIgnoringCase)
{
    struct Case
    {
        const char *name, *inputBase, *outputBase;
        // Expected button indexes: clearFirst 0 is yes, 1 is no; order 0 is byLines, 1
        // byCmdsAppend, 2 byCmdsPrepend; autoPopulate 0 is auto, 1 is no_auto.
        int clearFirst, order, autoPopulate;
    };
    // inputBase joins the order and the auto flag with "::"; parts after the second are ignored.
    // "sideways::auto" gives order 0, as an unknown order falls back to byLines, and autoPopulate
    // 0; "byCmdsAppend" has no second part, so autoPopulate is 1.
    const Case cases[] = {
        {"", "", "", 1, 0, 1},
        {"My Report::Wiget Type Matches", "byCmdsPrepend::auto", "yes", 0, 2, 0},
        {"r", "BYCMDSAPPEND::AUTO", "YES", 0, 1, 0},
        {"r", "byCmdsAppend", "no", 1, 1, 1},
        {"r", "sideways::auto", "f", 1, 0, 0},
        {"r", "::auto", "", 1, 0, 0},
        {"r", "byLines::no_auto::extra", "yes", 0, 0, 1},
        {"r", "bycmdsprepend::Auto::x", "No", 1, 2, 0},
    };
    for (const Case& c : cases) {
        auto stored =
            args(QString::fromUtf8(c.name), QString::fromUtf8(c.inputBase), QString::fromUtf8(c.outputBase));
        reportOperationInputWindow dialog(stored);
        open(dialog);
        EXPECT_EQ(dialog.reportNameTextField()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(dialog.clearFirstButtonGroup()->selectedIndex(), c.clearFirst) << c.outputBase;
        EXPECT_EQ(dialog.orderTypeButtonGroup()->selectedIndex(), c.order) << c.inputBase;
        EXPECT_EQ(dialog.autoPopButtonGroup()->selectedIndex(), c.autoPopulate) << c.inputBase;
        // Though hidden and disabled, the group must carry the stored flag, because OK writes the
        // second part of inputBase from its index.
        EXPECT_TRUE(dialog.autoPopButtonGroup()->isHidden());
        EXPECT_TRUE(dialog.Label6()->isHidden());
        EXPECT_FALSE(dialog.autoPopButtonGroup()->isEnabled());
    }
}

TEST_F(ReportDialog, OkWritesTheNameAsTypedAndTheChoicesInTheirRegularForm)
{
    struct Case
    {
        const char* name;
        int clearFirst, order, autoPopulate;
        const char *inputBase, *outputBase;
    };
    // With -1 no item is chosen, and OK writes the defaults byLines, no_auto and no.
    const Case cases[] = {
        {"", 1, 0, 1, "byLines::no_auto", "no"},
        {" My, Report::Head ", 0, 1, 0, "byCmdsAppend::auto", "yes"},
        {"r", 0, 2, 1, "byCmdsPrepend::no_auto", "yes"},
        {"r", -1, -1, -1, "byLines::no_auto", "no"},
    };
    VariableTable table;
    for (const Case& c : cases) {
        // The record starts filled so that the fields not edited here can show that OK leaves them
        // alone.
        auto edited = filledRecord(&table);
        reportOperationInputWindow dialog(edited);
        open(dialog);
        dialog.reportNameTextField()->setText(QString::fromUtf8(c.name));
        dialog.clearFirstButtonGroup()->setSelectedIndex(c.clearFirst);
        dialog.orderTypeButtonGroup()->setSelectedIndex(c.order);
        dialog.autoPopButtonGroup()->setSelectedIndex(c.autoPopulate);
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(edited->amount, QString::fromUtf8(c.name));
        EXPECT_EQ(edited->inputBase, QString::fromUtf8(c.inputBase)) << c.name;
        EXPECT_EQ(edited->outputBase, QString::fromUtf8(c.outputBase)) << c.name;
        EXPECT_EQ(edited->outputFormat, QStringLiteral("format, kept"));
        EXPECT_EQ(edited->truncationSize, 42);
        EXPECT_EQ(edited->varTable, &table);
        expectSurvivesTextForm(*edited);
    }
}

TEST_F(ReportDialog, OpeningAndOkWithoutChangesKeepsAStoredFlagAndRegularisesCase)
{
    struct Case
    {
        const char *inputBase, *outputBase, *storedInput, *storedOutput;
    };
    // In the last row the unknown order becomes byLines, the flag auto survives and the third part
    // is dropped.
    const Case cases[] = {
        {"byCmdsPrepend::auto", "yes", "byCmdsPrepend::auto", "yes"},
        {"byLines::no_auto", "no", "byLines::no_auto", "no"},
        {"BYCMDSAPPEND::AUTO", "YES", "byCmdsAppend::auto", "yes"},
        {"byCmdsAppend", "", "byCmdsAppend::no_auto", "no"},
        {"odd::auto::more", "f", "byLines::auto", "no"},
    };
    for (const Case& c : cases) {
        auto edited =
            args(QStringLiteral("r"), QString::fromUtf8(c.inputBase), QString::fromUtf8(c.outputBase));
        reportOperationInputWindow dialog(edited);
        open(dialog);
        pressOk(dialog);
        EXPECT_EQ(edited->inputBase, QString::fromUtf8(c.storedInput)) << c.inputBase;
        EXPECT_EQ(edited->outputBase, QString::fromUtf8(c.storedOutput)) << c.outputBase;
    }
}
