/*
 * Puts a text between groups of n characters: 1234567 with "," and 3 gives 1,234,567 from the
 * right, 123,456,7 from the left.
 */
#pragma once

#include "actions/ValueActionTreeNode.h"

class InsertActionTreeNode : public ValueActionKind<InsertActionTreeNode>
{
public:
    InsertActionTreeNode() : ValueActionKind(QStringLiteral("ins")) {}
    explicit InsertActionTreeNode(const QString& nodeName) : ValueActionKind(QStringLiteral("ins"), nodeName) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
