#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The text that a prefix action puts in front of the captured value, kept in `inputBase` as typed.
class PrefixStrOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit PrefixStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* prependTextField() const { return control<QLineEdit>("prependTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
