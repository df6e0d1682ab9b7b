#pragma once

#include "actions/ArgumentActionTreeNode.h"

// Stores the span's text as a "mapping" variable named by inputBase and leaves the text as it is.
class VarAssignActionTreeNode : public ArgumentActionKind<VarAssignActionTreeNode>
{
public:
    VarAssignActionTreeNode() : ArgumentActionKind(QStringLiteral("var")) {}
    explicit VarAssignActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("var"), nodeName)
    {
    }

    // NilObjectException without a table; the name is used as written, "$" or not.
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
    bool readsMatchedText() const override { return false; }
    int variableUse() const override { return WritesVariables; }
};
