#pragma once

#include "dialogs/NumberOperationInputWindow.h"

// The arguments of a left or a right shift; the dialog never learns which of the two it edits.
class ShiftOperationInputWindow : public NumberOperationInputWindow
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit ShiftOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);
};
