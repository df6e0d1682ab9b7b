#pragma once

#include "dialogs/ArgumentDialog.h"
#include "dialogs/BaseCodes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The frame of the numeric dialogs (shift, AND, OR and the equation): four captions, an input and
// an output base list, an output width field and the help area, under a value field of the
// dialog's own.
class NumberBaseInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QLabel* Label4() const { return control<QLabel>("Label4"); }
    QComboBox* inputBaseComboBox() const { return control<QComboBox>("inputBaseComboBox"); }
    QComboBox* outputBaseComboBox() const { return control<QComboBox>("outputBaseComboBox"); }
    QLineEdit* truncationSizeTextField() const { return control<QLineEdit>("truncationSizeTextField"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

protected:
    using ArgumentDialog::ArgumentDialog;

    // Fills both base lists (with "Double" where asked) and selects their first rows; with a
    // record, shows its two bases, a code that is no base as unknown says.
    void openBases(bool withDouble, BaseCodes::UnknownCode unknown);
};
