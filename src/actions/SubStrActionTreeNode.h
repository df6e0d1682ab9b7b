/*
 * Declares the action with the keyword "sub", whose handleCmd cuts a run of characters out of the
 * value, measured from either end.
 */
#pragma once

#include "actions/ValueActionTreeNode.h"

class SubStrActionTreeNode : public ValueActionKind<SubStrActionTreeNode>
{
public:
    SubStrActionTreeNode() : ValueActionKind(QStringLiteral("sub")) {}
    explicit SubStrActionTreeNode(const QString& nodeName) : ValueActionKind(QStringLiteral("sub"), nodeName) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
