#pragma once

#include "dialogs/NumberOperationInputWindow.h"

// The arguments of a bitwise AND: the mask, the bases and the output width.
class AndOperationInputWindow : public NumberOperationInputWindow
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit AndOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);
};
