#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QPlainTextEdit>

// The command line of a system-call action, kept in `amount` exactly as typed, line breaks and
// "$FILE" included; the dialog never runs it.
class SysCallWindowOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit SysCallWindowOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* commandTextField() const { return control<QPlainTextEdit>("commandTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
