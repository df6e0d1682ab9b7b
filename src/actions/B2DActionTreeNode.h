#pragma once

#include "actions/X2XActionTreeNode.h"

class B2DActionTreeNode : public X2XActionKind<B2DActionTreeNode>
{
public:
    B2DActionTreeNode() : X2XActionKind(QStringLiteral("b2d"), 2, 10, " from binary to decimal") {}
    explicit B2DActionTreeNode(const QString& nodeName) : B2DActionTreeNode() { setName(nodeName); }
};
