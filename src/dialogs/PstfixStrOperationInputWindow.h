#pragma once

#include "dialogs/AffixTextInputWindow.h"

// The text that a postfix action appends to the captured value, kept in `inputBase` as typed.
class PstfixStrOperationInputWindow : public AffixTextInputWindow
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit PstfixStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* appendTextField() const { return textField(); }
};
