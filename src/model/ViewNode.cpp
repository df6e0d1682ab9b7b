/*
 * Keeps the child list and each child's raw parent pointer in step: adding sets the pointer,
 * removing clears it, and a null child is not added.
 */
#include "model/ViewNode.h"

#include <algorithm>

void ViewNode::appendChild(const std::shared_ptr<ViewNode>& child)
{
    if (!child)
        return;
    child->parentItem = this;
    children.append(child);
}

void ViewNode::insertChild(qsizetype index, const std::shared_ptr<ViewNode>& child)
{
    if (!child)
        return;
    child->parentItem = this;
    children.insert(std::clamp<qsizetype>(index, 0, children.size()), child);
}

bool ViewNode::removeChild(const ViewNode* child)
{
    const qsizetype at = indexOf(child);
    if (at < 0)
        return false;
    // The parent pointer is cleared while the list still holds the child, since removing it may
    // free it.
    children[at]->parentItem = nullptr;
    children.removeAt(at);
    return true;
}

qsizetype ViewNode::indexOf(const ViewNode* child) const
{
    for (qsizetype i = 0; i < children.size(); ++i)
        if (children[i].get() == child)
            return i;
    return -1;
}
