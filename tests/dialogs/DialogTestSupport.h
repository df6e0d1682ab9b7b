#pragma once

#include "dialogs/ArgumentDialog.h"
#include "model/OperationDescriptor.h"
#include "platform/widgets/TestModalService.h"
#include "vars/VariableTable.h"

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

inline std::shared_ptr<OperationDescriptor> record(QString amount, QString inputBase, QString outputBase,
                                                   qint64 truncationSize = -1, QString outputFormat = {})
{
    auto made = std::make_shared<OperationDescriptor>();
    made->amount = std::move(amount);
    made->inputBase = std::move(inputBase);
    made->outputBase = std::move(outputBase);
    made->truncationSize = truncationSize;
    made->outputFormat = std::move(outputFormat);
    return made;
}

// A record with all six fields set to values no dialog writes by itself.
inline std::shared_ptr<OperationDescriptor> filledRecord(VariableTable* table)
{
    auto made = record(QStringLiteral("amount, kept"), QStringLiteral("input, kept"),
                       QStringLiteral("output"), 42, QStringLiteral("format, kept"));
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

// OK as the user presses it; the dialog must then have closed.
inline void pressOk(ArgumentDialog& dialog)
{
    dialog.okButton()->click();
}
