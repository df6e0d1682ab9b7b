#pragma once

#include "actions/ArgumentActionTreeNode.h"

// Names a table window and its columns (amount: the name, inputBase: the headers, outputBase: "$"
// group numbers, both ";"-separated); the window is built after the run from the mapping tree.
class TableActionTreeNode : public ArgumentActionKind<TableActionTreeNode>
{
public:
    TableActionTreeNode() : ArgumentActionKind(QStringLiteral("table")) {}
    explicit TableActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("table"), nodeName)
    {
    }

    // Its command is never executed, so a "$" among its texts reads no variable in a mapping.
    int variableUse() const override { return NoVariables; }
};
