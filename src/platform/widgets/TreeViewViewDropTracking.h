#pragma once

#include "platform/widgets/DesktopTreeView.h"
#include "platform/widgets/DragItem.h"

#include <functional>
#include <memory>

class QMimeData;

// A tree whose own nodes can be dragged onto its own nodes. The owner decides: its BeginDragNode
// handler records the node in flight and starts the drag, its DropObject handler inserts a copy
// made by cloneNode (or does something else, or nothing) and lets the node go. A drag that ends
// anywhere else leaves the node in flight for the next drop of any text on the tree; a node deleted
// meanwhile is kept as it was when it went, so that drop still has it.
class TreeViewViewDropTracking : public DesktopTreeView, private TreeViewNode::Watcher
{
    Q_OBJECT
public:
    // How an item's data value is copied into a clone. The default copies the value as it is;
    // an owner whose values are shared records installs a copier that gives each clone its own.
    using ItemDataCopier = std::function<QVariant(const QVariant&)>;
    // Runs the drag that a handler asked for and returns when it has ended. The default runs a
    // real QDrag; tests install one that drops somewhere, or nowhere, without a drag loop.
    using DragRunner = std::function<void(TreeViewViewDropTracking& tree, const QString& text)>;

    explicit TreeViewViewDropTracking(QWidget* parent = nullptr);
    ~TreeViewViewDropTracking() override;

    // The node whose drag began last and has not been let go, or none. A node deleted since is
    // handed out as the tree's own copy of it, which belongs to no tree and lives until the node in
    // flight is set again.
    TreeViewNode* inflightNode() const;
    // Only a node of this tree is taken; anything else leaves none in flight.
    void setInflightNode(TreeViewNode* node);

    // How much of a node's subtree a copy takes.
    enum class CloneDepth {
        WholeSubtree,
        DirectChildren // the node and its children, each without children of its own
    };

    // A copy of node with its whole subtree, or as much of it as depth says: texts, text colours
    // and data values (through the copier), in the same order. Every node of it is new and belongs
    // to no tree; insert it with insertCopy to see it opened. Throws NilObjectException for no node.
    virtual TreeViewNode* cloneNode(const TreeViewNode* node, CloneDepth depth) const;
    TreeViewNode* cloneNode(const TreeViewNode* node) const
    {
        return cloneNode(node, CloneDepth::WholeSubtree);
    }
    // Inserts a clone as the index-th child of parent and expands it; the nodes below it are left
    // collapsed, as new nodes are.
    void insertCopy(TreeViewNode* parent, qsizetype index, TreeViewNode* copy);

    void setItemDataCopier(ItemDataCopier copier) { mCopier = std::move(copier); }
    static DragRunner setDragRunner(DragRunner runner);

    // The data a node's drag carries: the begin-drag handler's text, in a form of the trees' own.
    static QMimeData* nodeDragData(const QString& text);

    // What the mouse does, callable directly: a drag of node from this tree (handlers, then the
    // drag if one was asked for), and a drop of text onto target (none: onto no node).
    void beginDragNode(TreeViewNode* node);
    void dropObject(TreeViewNode* target, const QString& text);

signals:
    // row is the node's place among all nodes shown, top to bottom.
    void BeginDragNode(TreeViewNode* node, int row, DragItem* item);
    void DropObject(TreeViewNode* target, DragItem* item);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // levels: how many levels below node are copied; negative, all of them.
    TreeViewNode* cloneInto(const TreeViewNode& node, int levels) const;
    void watchedNodeLeaving(const TreeViewNode& node) noexcept override;

    // Watched, so it is never used once it has gone: its copy takes its place in mDeparted.
    TreeViewNode* mInflight = nullptr;
    std::unique_ptr<TreeViewNode> mDeparted;
    ItemDataCopier mCopier;
};
