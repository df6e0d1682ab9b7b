/*
 * Sets the shared base conversion to read base 16 and write base 10, under "h2d".
 */
#pragma once

#include "actions/X2XActionTreeNode.h"

class H2DActionTreeNode : public X2XActionKind<H2DActionTreeNode>
{
public:
    H2DActionTreeNode() : X2XActionKind(QStringLiteral("h2d"), 16, 10, " from hex to decimal") {}
    explicit H2DActionTreeNode(const QString& nodeName) : H2DActionTreeNode() { setName(nodeName); }
};
