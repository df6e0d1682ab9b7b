#pragma once

#include "model/ActionTreeNode.h"
#include "model/SimpleActionNode.h"
#include "model/ViewNode.h"

#include <functional>

struct UnknownRecords;

// The four conversions of a mapping tree (or macro tree) between its tree view, its action nodes
// and its saved records. Each item, node or record is offered to the prototypes in list order and
// the first that answers true supplies the result; group, colour and root nodes are recognised
// here before the prototypes are asked.
class MappingTreeConverter
{
public:
    // Called with the text of an item that no prototype claims; the item becomes a group node.
    using UnknownItemHandler = std::function<void(const QString& itemText)>;

    static QString unknownItemMessage(const QString& itemText);

    static ActionTreeNode::Ptr fromView(const ViewNode& root, const ActionTreeNode::List& prototypes,
                                        const UnknownItemHandler& onUnknown = {});
    static std::shared_ptr<ViewNode> toView(const ActionTreeNode& root,
                                            const ActionTreeNode::List& prototypes);
    static std::shared_ptr<SimpleActionNode> toSaved(const ActionTreeNode& root);
    // A record of a kind that none of these knows becomes an UnknownActionTreeNode, kept as read
    // (an untyped one a plain node); unknown, when given, is told of each such record and of every
    // element the reader passed over, with the path of names to it.
    static ActionTreeNode::Ptr fromSaved(const SimpleActionNode& root, const ActionTreeNode::List& prototypes,
                                         UnknownRecords* unknown = nullptr);

    // One item below the root, without its children.
    static ActionTreeNode::Ptr nodeFromItem(const ViewNode& item, const ActionTreeNode::List& prototypes,
                                            const UnknownItemHandler& onUnknown);
    static std::shared_ptr<ViewNode> itemFromNode(const ActionTreeNode& node,
                                                  const ActionTreeNode::List& prototypes);
    static ActionTreeNode::Ptr nodeFromRecord(const SimpleActionNode& saved,
                                              const ActionTreeNode::List& prototypes);
};
