/*
 * Puts the root node into a tree, with the same text the menu builder later recognises it by.
 */
#include "analysis/mapping/ActionTreeWiring.h"

#include "analysis/mapping/MappingMenuBuilder.h"
#include "platform/widgets/TreeViewNode.h"

namespace ActionTreeWiring {

void openTree(TreeViewViewDropTracking& tree)
{
    tree.InsertNode(0, new TreeViewNode(MappingMenuBuilder::kRootText));
    tree.ExpandAll(true);
}

} // namespace ActionTreeWiring
