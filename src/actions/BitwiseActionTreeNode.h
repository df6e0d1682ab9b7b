#pragma once

#include "actions/ValueActionTreeNode.h"

// Shifts and bitwise and/or: the value read in inputBase, combined with the amount (count or mask,
// which may be a "$" variable or carry a radix prefix), written in outputBase with a minimum width.
class BitwiseActionTreeNode : public ValueActionTreeNode
{
public:
    // Errors keep their type; their message gains the kind's phrase and the value text.
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;

    // Reads value by base code ("d", "h", "b"); any other code gives 0 without reading.
    static quint64 readByBase(const QString& value, const QString& base);
    // Writes result by base code; false for any other code (nothing written).
    static bool writeByBase(quint64 result, const QString& base, qint64 width, QString& output);

protected:
    using ValueActionTreeNode::ValueActionTreeNode;
    virtual quint64 combine(quint64 number, quint64 operand) const = 0;
    virtual QString errorPhrase() const = 0;
};

template <class Derived> class BitwiseActionKind : public BitwiseActionTreeNode
{
protected:
    using BitwiseActionTreeNode::BitwiseActionTreeNode;
    Ptr makeNode(const QString& nodeName) const override { return std::make_shared<Derived>(nodeName); }
};
