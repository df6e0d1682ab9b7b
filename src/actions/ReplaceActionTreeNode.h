/*
 * Declares the action with the keyword "repl", which swaps one text for another throughout the
 * value, ignoring letter case; an empty search text changes nothing.
 */
#pragma once

#include "actions/ValueActionTreeNode.h"

class ReplaceActionTreeNode : public ValueActionKind<ReplaceActionTreeNode>
{
public:
    ReplaceActionTreeNode() : ValueActionKind(QStringLiteral("repl")) {}
    explicit ReplaceActionTreeNode(const QString& nodeName) : ValueActionKind(QStringLiteral("repl"), nodeName) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
