#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The frame of the shift, AND and OR dialogs, which differ only in their tables: a value
// (`amount`, "1" when left empty), the input and output base (codes "d", "h", "b") and the output
// width (1 to 64, else -1). The record's output format and variable table are never touched.
class NumberOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    QLineEdit* shiftAmountTextField() const { return control<QLineEdit>("shiftAmountTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QLabel* Label4() const { return control<QLabel>("Label4"); }
    QComboBox* inputBaseComboBox() const { return control<QComboBox>("inputBaseComboBox"); }
    QComboBox* outputBaseComboBox() const { return control<QComboBox>("outputBaseComboBox"); }
    QLineEdit* truncationSizeTextField() const { return control<QLineEdit>("truncationSizeTextField"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

    void populateOpDesc() override;

protected:
    using ArgumentDialog::ArgumentDialog;
    void Event_Opening() override;
};
