#pragma once

#include "actions/WindowActionTreeNode.h"

// Limits its search to lines amount..inputBase (counted from 1; inputBase "-1": to the end).
class LineWindowActionTreeNode : public WindowActionKind<LineWindowActionTreeNode>
{
public:
    LineWindowActionTreeNode() : WindowActionKind(QStringLiteral("linew")) {}
    explicit LineWindowActionTreeNode(const QString& nodeName)
        : WindowActionKind(QStringLiteral("linew"), nodeName)
    {
    }
};
