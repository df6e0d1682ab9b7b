#pragma once

#include "actions/ValueActionTreeNode.h"

class PstfixActionTreeNode : public ValueActionKind<PstfixActionTreeNode>
{
public:
    PstfixActionTreeNode() : ValueActionKind(QStringLiteral("pofx")) {}
    explicit PstfixActionTreeNode(const QString& name) : ValueActionKind(QStringLiteral("pofx"), name) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
};
