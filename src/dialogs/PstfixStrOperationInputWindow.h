#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The text that a postfix action appends to the captured value, kept in `inputBase` as typed.
class PstfixStrOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit PstfixStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* appendTextField() const { return control<QLineEdit>("appendTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
