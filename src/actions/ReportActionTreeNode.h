#pragma once

#include "actions/ArgumentActionTreeNode.h"

// Names a report node and how the results join it (amount: target and "::" heading, inputBase:
// order and "::" auto flag, outputBase: "yes" to empty it first); the report is built after the run.
class ReportActionTreeNode : public ArgumentActionKind<ReportActionTreeNode>
{
public:
    ReportActionTreeNode() : ArgumentActionKind(QStringLiteral("report")) {}
    explicit ReportActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("report"), nodeName)
    {
    }

    // Its command is never executed, so a "$" among its texts reads no variable in a mapping.
    int variableUse() const override { return NoVariables; }
};
