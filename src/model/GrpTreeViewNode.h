#pragma once

#include "model/ActionTreeNode.h"

// A capture-group node under the root, named "$" + the group number (and usually " - " + a note).
// The actions below it work on that group's text.
class GrpTreeViewNode : public ActionTreeNode
{
public:
    static inline const QString kType = QStringLiteral("GrpTreeViewNode");

    explicit GrpTreeViewNode(const QString& nodeName) : ActionTreeNode(nodeName) { setType(kType); }
    bool isSafeForParallelHits() const override { return true; }
};
