#pragma once

#include "model/ActionTreeNode.h"

// The root of a mapping tree or macro tree; named by the tree view's root item ("Mappings").
class MappingActionTreeNode : public ActionTreeNode
{
public:
    static inline const QString kType = QStringLiteral("MappingActionTreeNode");

    explicit MappingActionTreeNode(const QString& nodeName) : ActionTreeNode(nodeName) { setType(kType); }
    bool isSafeForParallelHits() const override { return true; }
};
