#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

class MacroTable;

// The name of the macro a macro action runs, kept in `amount`: picked from the analysis window's
// macros, in the table's order, or typed; it is not checked against the table, which is only read.
class MacroOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    MacroOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor,
                              std::shared_ptr<MacroTable> table);

    // The macros offered; opening without one raises NilObjectException.
    std::shared_ptr<MacroTable> macroTable;

    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QComboBox* macroNameComboBox() const { return control<QComboBox>("macroNameComboBox"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
