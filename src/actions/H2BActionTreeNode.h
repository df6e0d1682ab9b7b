/*
 * Sets the shared base conversion to read base 16 and write base 2, under "h2b".
 */
#pragma once

#include "actions/X2XActionTreeNode.h"

class H2BActionTreeNode : public X2XActionKind<H2BActionTreeNode>
{
public:
    H2BActionTreeNode() : X2XActionKind(QStringLiteral("h2b"), 16, 2, " from hex to binary") {}
    explicit H2BActionTreeNode(const QString& nodeName) : H2BActionTreeNode() { setName(nodeName); }
};
