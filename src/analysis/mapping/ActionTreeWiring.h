#pragma once

#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/TreeViewViewDropTracking.h"

#include <QMenu>
#include <QString>

// The wiring every pane that edits an action tree (the mapping tree, a macro's tree) shares.
namespace ActionTreeWiring {

// Gives the empty tree its root "Mappings", expanded.
void openTree(TreeViewViewDropTracking& tree);

// Connects the tree's menu and drag signals to the pane's handlers of the same names, each run
// under a guard named after the pane. A menu whose handler declines is emptied, so it is not shown.
template <typename Pane>
void connectHandlers(Pane* pane, TreeViewViewDropTracking* tree, const QString& paneName)
{
    const QString prefix = paneName + QStringLiteral("::regexActionDetailsTreeView_");
    guardedConnect(tree, &DesktopTreeView::ConstructContextualMenu, pane,
                   prefix + QStringLiteral("ConstructContextualMenu"), [pane](QMenu* menu, const QPoint&) {
                       if (!pane->regexActionDetailsTreeView_ConstructContextualMenu(menu))
                           menu->clear();
                   });
    guardedConnect(tree, &DesktopTreeView::ContextualMenuItemSelected, pane,
                   prefix + QStringLiteral("ContextualMenuItemSelected"), [pane](QAction* item) {
                       pane->regexActionDetailsTreeView_ContextualMenuItemSelected(item);
                   });
    guardedConnect(tree, &TreeViewViewDropTracking::BeginDragNode, pane,
                   prefix + QStringLiteral("BeginDragNode"),
                   [pane](TreeViewNode* node, int row, DragItem* item) {
                       pane->regexActionDetailsTreeView_BeginDragNode(node, row, item);
                   });
    guardedConnect(tree, &TreeViewViewDropTracking::DropObject, pane, prefix + QStringLiteral("DropObject"),
                   [pane](TreeViewNode* target, DragItem* item) {
                       pane->regexActionDetailsTreeView_DropObject(target, item);
                   });
}

} // namespace ActionTreeWiring
