#pragma once

#include "actions/ArgumentActionTreeNode.h"

// The frame of the value actions: an argument kind whose work is all in handleCmd. The search
// phase hands such a node no text at all.
class ValueActionTreeNode : public ArgumentActionTreeNode
{
public:
    bool usesGroupText() const final { return false; }
    QString doStringAction(const QString& value) final { return value; }
    bool readsMatchedText() const override { return false; }

protected:
    using ArgumentActionTreeNode::ArgumentActionTreeNode;
};

template <class Derived> class ValueActionKind : public ArgumentActionKind<Derived, ValueActionTreeNode>
{
protected:
    using ArgumentActionKind<Derived, ValueActionTreeNode>::ArgumentActionKind;
};
