#pragma once

#include "actions/ArgumentActionTreeNode.h"

// The frame of the kinds the file search reads from the top of a search's mapping tree: the line
// window, the extra lines and the anchor window. Their commands change no text. A window node
// without arguments is a failure of that search, not a window of nothing.
class WindowActionTreeNode : public ArgumentActionTreeNode
{
public:
    // NilObjectException without a record.
    QString fileSearchAmount() const override { return requireDescriptor("the file search").amount; }
    QString fileSearchInputBase() const override { return requireDescriptor("the file search").inputBase; }
    // Its command is never executed, so a "$" among its texts reads no variable in a mapping.
    int variableUse() const override { return NoVariables; }

protected:
    using ArgumentActionTreeNode::ArgumentActionTreeNode;
};

template <class Derived> class WindowActionKind : public ArgumentActionKind<Derived, WindowActionTreeNode>
{
protected:
    using ArgumentActionKind<Derived, WindowActionTreeNode>::ArgumentActionKind;
};
