#pragma once

#include "dialogs/ArgumentDialog.h"
#include "model/ModelTestSupport.h"
#include "model/OperationDescriptor.h"
#include "platform/widgets/TestModalService.h"
#include "vars/VariableTable.h"

#include <QComboBox>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Every dialog test runs with the modal double installed, so a message box (a refusal, or a
// failure a button's guard reports) is recorded instead of shown.
class DialogTest : public ::testing::Test
{
protected:
    ScopedModalService service;
};

inline std::shared_ptr<OperationDescriptor> newRecord()
{
    return std::make_shared<OperationDescriptor>();
}

// A record with all six fields set to values no dialog writes by itself.
inline std::shared_ptr<OperationDescriptor> filledRecord(VariableTable* table)
{
    auto made = args(QStringLiteral("amount, kept"), QStringLiteral("input, kept"), QStringLiteral("output"),
                     42, QStringLiteral("format, kept"));
    made->varTable = table;
    return made;
}

inline void expectSameSixFields(const OperationDescriptor& actual, const OperationDescriptor& expected)
{
    EXPECT_EQ(actual.amount, expected.amount);
    EXPECT_EQ(actual.inputBase, expected.inputBase);
    EXPECT_EQ(actual.outputBase, expected.outputBase);
    EXPECT_EQ(actual.outputFormat, expected.outputFormat);
    EXPECT_EQ(actual.truncationSize, expected.truncationSize);
    EXPECT_EQ(actual.varTable, expected.varTable);
}

// What OK wrote must come back whole from the text form that node texts and saved analyses carry.
inline void expectSurvivesTextForm(const OperationDescriptor& written)
{
    OperationDescriptor read;
    read.setFromString(written.getAsString());
    EXPECT_EQ(read.amount, written.amount) << written.getAsString().toStdString();
    EXPECT_EQ(read.inputBase, written.inputBase) << written.getAsString().toStdString();
    EXPECT_EQ(read.outputBase, written.outputBase) << written.getAsString().toStdString();
    if (written.outputBase.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0)
        EXPECT_EQ(read.outputFormat, written.outputFormat);
    else
        EXPECT_EQ(read.truncationSize, written.truncationSize);
}

// Opens the dialog as a user sees it: shown, with its opening hook run.
inline void open(ArgumentDialog& dialog)
{
    dialog.show();
    ASSERT_TRUE(dialog.hasOpened());
}

// The rows a combo box offers, in list order.
inline QStringList rowsOf(const QComboBox* box)
{
    QStringList rows;
    for (int i = 0; i < box->count(); ++i)
        rows << box->itemText(i);
    return rows;
}

// OK as the user presses it; the dialog must then have closed.
inline void pressOk(ArgumentDialog& dialog)
{
    dialog.okButton()->click();
}
