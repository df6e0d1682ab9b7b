/*
 * Declares the action with the keyword "pofx", whose handleCmd puts the argument, or the value of
 * the variable it names, after the value.
 */
#pragma once

#include "actions/ValueActionTreeNode.h"

class PstfixActionTreeNode : public ValueActionKind<PstfixActionTreeNode>
{
public:
    PstfixActionTreeNode() : ValueActionKind(QStringLiteral("pofx")) {}
    explicit PstfixActionTreeNode(const QString& nodeName) : ValueActionKind(QStringLiteral("pofx"), nodeName) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
