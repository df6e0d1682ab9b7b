#pragma once

#include "platform/widgets/TreeViewNode.h"

#include <QTreeWidget>
#include <functional>

class QMenu;

// A one-column tree of TreeViewNodes: the node API every tree of the system builds on. Its
// signals come out once per change and never nest: a selection changed from inside a
// SelectionChanged handler is reported again after that handler has returned, not within it.
// The contextual menu is filled by the owner each time it is asked for, for the selected node: a
// right-click selects nothing, so the node under the pointer plays no part.
class DesktopTreeView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DesktopTreeView(QWidget* parent = nullptr);
    ~DesktopTreeView() override;

    qsizetype RootNodeCount() const { return topLevelItemCount(); }
    TreeViewNode* RootNode(qsizetype index) const;
    // The node becomes the last (or index-th) top-level node; it leaves its former place first.
    void AppendNode(TreeViewNode* node);
    void InsertNode(qsizetype index, TreeViewNode* node);
    // Deletes every node; the selection ends up empty, reported once.
    void RemoveAllNodes();
    // Deletes a node with its subtree wherever it stands in this tree. No other node is selected in
    // its place: a selection inside the subtree goes with it, reported once.
    void RemoveNode(TreeViewNode* node);

    TreeViewNode* SelectedNode() const;
    // Selects the node (none clears the selection); false for a node of another tree.
    bool SelectNode(TreeViewNode* node);

    void ExpandAll(bool expand = true);
    // Expands (or collapses) every node above node, so it can be seen.
    void ExpandAncestorsOf(TreeViewNode* node, bool expand = true);

    // The height of every row in pixels; 0, the style's own height for the font.
    int NodeHeight() const { return mNodeHeight; }
    void setNodeHeight(int height);

    int VerticalScrollbarMax() const;
    int VerticalScrollbarValue() const;
    void setVerticalScrollbarValue(int value);

    // The contextual menu the user would see at pos (viewport coordinates): filled by the
    // ConstructContextualMenu handler. Tests build it and choose from it without a menu loop.
    void buildContextualMenu(QMenu& menu, const QPoint& pos);
    // Reports a chosen item of that menu to the ContextualMenuItemSelected handler.
    void chooseContextualMenuItem(QAction* item);

    // Every node in display order, top-level first, each before its children.
    QList<TreeViewNode*> allNodes() const;

    // Runs body with the tree's own signals held back, then reports at most one selection change
    // (when the selection differs from before) and the check changes that happened.
    void withSignalsHeld(const std::function<void()>& body);

signals:
    void SelectionChanged();
    void NodeCheckChanged(TreeViewNode* node);
    // Fill menu with the items to offer; leave it empty to show nothing.
    void ConstructContextualMenu(QMenu* menu, const QPoint& pos);
    void ContextualMenuItemSelected(QAction* item);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The right button selects nothing and starts nothing; only its contextual menu follows.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void selectionMayHaveChanged();
    void itemMayHaveChanged(QTreeWidgetItem* item);

    int mNodeHeight = 0;
    bool mDispatchingSelection = false;
    bool mSelectionPending = false;
    int mHold = 0;
    bool mHeldSelection = false;
    bool mHeldChecks = false;
};
