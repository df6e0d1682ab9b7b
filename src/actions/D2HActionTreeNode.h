/*
 * Sets the shared base conversion to read base 10 and write base 16, under "d2h".
 */
#pragma once

#include "actions/X2XActionTreeNode.h"

class D2HActionTreeNode : public X2XActionKind<D2HActionTreeNode>
{
public:
    D2HActionTreeNode() : X2XActionKind(QStringLiteral("d2h"), 10, 16, " from decimal to hex") {}
    explicit D2HActionTreeNode(const QString& nodeName) : D2HActionTreeNode() { setName(nodeName); }
};
