/*
 * Declares the action with the keyword "prfx", whose handleCmd puts the argument, or the value of
 * the variable it names, before the value.
 */
#pragma once

#include "actions/ValueActionTreeNode.h"

class PrefixActionTreeNode : public ValueActionKind<PrefixActionTreeNode>
{
public:
    PrefixActionTreeNode() : ValueActionKind(QStringLiteral("prfx")) {}
    explicit PrefixActionTreeNode(const QString& nodeName) : ValueActionKind(QStringLiteral("prfx"), nodeName) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
