#pragma once

#include "dialogs/NumberOperationInputWindow.h"

// The arguments of a bitwise OR: the value to OR with, the bases and the output width.
class OrOperationInputWindow : public NumberOperationInputWindow
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit OrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);
};
