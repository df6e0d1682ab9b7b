#include "model/ViewNode.h"

void ViewNode::appendChild(const std::shared_ptr<ViewNode>& child)
{
    if (!child)
        return;
    child->parentItem = this;
    children.append(child);
}
