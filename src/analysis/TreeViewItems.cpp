/*
 * Converts recursively between widget tree items and plain ViewNode trees, keeping child order.
 * Item data is copied as a QVariant, so a shared_ptr inside it still points to the same record on
 * both sides until copyArgumentRecords separates them.
 */
#include "analysis/TreeViewItems.h"

#include "model/OperationDescriptor.h"
#include "platform/widgets/TreeViewNode.h"

namespace TreeViewItems {

std::shared_ptr<ViewNode> toViewNode(const TreeViewNode& item)
{
    auto node = std::make_shared<ViewNode>(item.Text());
    node->itemData = item.ItemData();
    // Copied only when set, so an uncoloured item stays uncoloured.
    if (item.HasTextColor())
        node->textColor = item.TextColor();
    for (qsizetype i = 0; i < item.NodeCount(); ++i)
        if (const TreeViewNode* child = item.Node(i))
            node->appendChild(toViewNode(*child));
    return node;
}

TreeViewNode* toItem(const ViewNode& node)
{
    // The returned root has no parent yet; the caller must take charge of it.
    auto* item = new TreeViewNode(node.text);
    item->setItemData(node.itemData);
    if (node.textColor)
        item->setTextColor(*node.textColor);
    for (const auto& child : node.children)
        if (child)
            item->AppendNode(toItem(*child));
    return item;
}

void copyArgumentRecords(ViewNode& root)
{
    // Other data types and null records stay as they are.
    if (root.itemData.metaType() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>()) {
        if (const auto record = root.itemData.value<std::shared_ptr<OperationDescriptor>>())
            root.itemData = QVariant::fromValue(std::make_shared<OperationDescriptor>(*record));
    }
    for (const auto& child : root.children)
        if (child)
            copyArgumentRecords(*child);
}

} // namespace TreeViewItems
