#pragma once

#include "model/ViewNode.h"

#include <memory>

class TreeViewNode;

// The model's form of a tree's nodes and back: text, node data, text colour and children. The
// conversions of mapping trees and macro trees run on the model form, so they need no widget.
namespace TreeViewItems {
std::shared_ptr<ViewNode> toViewNode(const TreeViewNode& item);
// A new node (with its subtree) that belongs to no tree yet.
TreeViewNode* toItem(const ViewNode& node);
// Gives every argument record of the tree a copy of its own, so no two trees share one.
void copyArgumentRecords(ViewNode& root);
} // namespace TreeViewItems
