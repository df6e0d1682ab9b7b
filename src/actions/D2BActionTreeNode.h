/*
 * Sets the shared base conversion to read base 10 and write base 2, under "d2b".
 */
#pragma once

#include "actions/X2XActionTreeNode.h"

class D2BActionTreeNode : public X2XActionKind<D2BActionTreeNode>
{
public:
    D2BActionTreeNode() : X2XActionKind(QStringLiteral("d2b"), 10, 2, " from decimal to binary") {}
    explicit D2BActionTreeNode(const QString& nodeName) : D2BActionTreeNode() { setName(nodeName); }
};
