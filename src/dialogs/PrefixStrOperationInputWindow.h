#pragma once

#include "dialogs/AffixTextInputWindow.h"

// The text that a prefix action puts in front of the captured value, kept in `inputBase` as typed.
class PrefixStrOperationInputWindow : public AffixTextInputWindow
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit PrefixStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* prependTextField() const { return textField(); }
};
