#pragma once

#include "actions/X2XActionTreeNode.h"

class B2HActionTreeNode : public X2XActionKind<B2HActionTreeNode>
{
public:
    B2HActionTreeNode() : X2XActionKind(QStringLiteral("b2h"), 2, 16, " from binary to hex") {}
    explicit B2HActionTreeNode(const QString& nodeName) : B2HActionTreeNode() { setName(nodeName); }
};
