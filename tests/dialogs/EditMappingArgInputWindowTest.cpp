#include "dialogs/EditMappingArgInputWindow.h"
#include "DialogTestSupport.h"

using CaptureGroupDialog = DialogTest;

TEST_F(CaptureGroupDialog, OffersOneRowForEachGroupThePatternCaptures)
{
    struct Case
    {
        const char* pattern;
        QStringList rows;
    };
    const Case cases[] = {
        {"(a)(b)", {"$1", "$2"}},
        {"((a)(b))", {"$1", "$2", "$3"}},
        {"((a))", {"$1", "$2"}},
        {"(?:a)(b)", {"$1"}},
        {"\\(a\\)", {}},
        {"[(]a[)]", {}},
        {"(?<name>a)(?=b)(?!c)", {"$1"}},
        {"()", {"$1"}},
        {"(a)|(b)", {"$1", "$2"}},
        {"", {}},
        {"plain", {}},
        {"(1)(2)(3)(4)(5)(6)(7)(8)(9)(10)", {"$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$10"}},
    };
    for (const Case& c : cases) {
        auto target = args(QStringLiteral("$7 - old"), QString(), QString());
        EditMappingArgInputWindow dialog(target, QString::fromUtf8(c.pattern));
        open(dialog);
        EXPECT_EQ(rowsOf(dialog.mappingArgComboBox()), c.rows) << c.pattern;
        EXPECT_TRUE(dialog.mappingArgComboBox()->currentText().isEmpty()) << "the record is not read";
        EXPECT_FALSE(dialog.helpTextArea()->toPlainText().contains(QStringLiteral("does not compile")));
    }
}

TEST_F(CaptureGroupDialog, APatternThatDoesNotCompileOffersNoGroupsAndSaysWhy)
{
    for (const char* broken : {"(a", "a)", "[a", "(?<n>a)(?<n>b)", "a{2,1}"}) {
        EditMappingArgInputWindow dialog(newRecord(), QString::fromUtf8(broken));
        open(dialog);
        EXPECT_EQ(dialog.mappingArgComboBox()->count(), 0) << broken;
        const QString help = dialog.helpTextArea()->toPlainText();
        EXPECT_TRUE(help.contains(QStringLiteral("does not compile"))) << broken;
        EXPECT_TRUE(help.contains(QStringLiteral("at offset"))) << help.toStdString();
        EXPECT_TRUE(help.startsWith(QStringLiteral("    + Arg Number - select the regex match")));
    }
}

TEST_F(CaptureGroupDialog, OkWritesTheChosenOrTypedTextIntoAmountOnly)
{
    VariableTable table;
    struct Case
    {
        int row; // -1: type the text instead
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{1, "", "$2"}, {0, "", "$1"}, {-1, "$0", "$0"}, {-1, "", ""}, {-1, " $9 ", " $9 "}};
    for (const Case& c : cases) {
        auto target = filledRecord(&table);
        EditMappingArgInputWindow dialog(target, QStringLiteral("(\\d+)-(\\w+)"));
        open(dialog);
        if (c.row >= 0)
            dialog.mappingArgComboBox()->setCurrentIndex(c.row);
        else
            dialog.mappingArgComboBox()->setEditText(QString::fromUtf8(c.typed));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(target->amount, QString::fromUtf8(c.stored));
        EXPECT_EQ(target->inputBase, QStringLiteral("input, kept"));
        EXPECT_EQ(target->truncationSize, 42);
    }
}
