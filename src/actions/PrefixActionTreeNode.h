#pragma once

#include "actions/ValueActionTreeNode.h"

class PrefixActionTreeNode : public ValueActionKind<PrefixActionTreeNode>
{
public:
    PrefixActionTreeNode() : ValueActionKind(QStringLiteral("prfx")) {}
    explicit PrefixActionTreeNode(const QString& name) : ValueActionKind(QStringLiteral("prfx"), name) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
