#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The frame of the prefix and postfix dialogs, which differ only in their tables: one text field
// that shows and stores the record's `inputBase` as typed, its caption and the help area.
class AffixTextInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

    void populateOpDesc() override;

protected:
    // textField names the table's text field.
    AffixTextInputWindow(std::shared_ptr<OperationDescriptor> descriptor, const DialogSpec& spec,
                         const char* textField);
    void Event_Opening() override;

    QLineEdit* textField() const { return control<QLineEdit>(mTextField); }

private:
    const char* mTextField;
};
