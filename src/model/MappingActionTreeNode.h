#pragma once

#include "model/ActionTreeNode.h"

// The root of a mapping tree or macro tree; named by the tree view's root item ("Mappings").
class MappingActionTreeNode : public ActionTreeNode
{
public:
    explicit MappingActionTreeNode(const QString& nodeName) : ActionTreeNode(nodeName)
    {
        setType(QStringLiteral("MappingActionTreeNode"));
    }
    bool isSafeForParallelHits() const override { return true; }
};
