#pragma once

#include "platform/Color.h"

#include <QTreeWidgetItem>
#include <QVariant>
#include <memory>

class DesktopTreeView;

// One node of a DesktopTreeView: a text in column 0, one data value that travels with the node,
// an optional text colour and an optional check box. The node owns its children; every child of a
// node is a TreeViewNode.
class TreeViewNode : public QTreeWidgetItem
{
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 0x5E1;

    // Told when a node it watches goes: from the node's destructor, while the node and everything
    // below it are still whole, or when another watcher takes the node over.
    class Watcher
    {
    public:
        virtual void watchedNodeLeaving(const TreeViewNode& node) noexcept = 0;

    protected:
        ~Watcher() = default;
    };

    explicit TreeViewNode(const QString& text = {}, bool hasCheckbox = false);
    ~TreeViewNode() override;
    // A copy would share the watcher without its knowing.
    TreeViewNode(const TreeViewNode&) = delete;
    TreeViewNode& operator=(const TreeViewNode&) = delete;

    // One watcher at a time: a new one tells the one before it that the node left it.
    void watch(Watcher* watcher);
    // Ends watcher's watch without telling it; nothing when another watcher holds the node.
    void unwatch(const Watcher* watcher);

    QString Text() const { return text(0); }
    void setText(const QString& value) { QTreeWidgetItem::setText(0, value); }

    // Kept beside the item rather than in its data roles, so setting it never signals a change.
    const QVariant& ItemData() const { return mItemData; }
    void setItemData(const QVariant& value) { mItemData = value; }

    bool HasTextColor() const { return mHasTextColor; }
    Color TextColor() const { return mTextColor; }
    void setTextColor(const Color& color);
    void clearTextColor();

    bool HasCheckbox() const { return mHasCheckbox; }
    bool Checked() const;
    // Sets the box without reporting a change to the tree's NodeCheckChanged.
    void setChecked(bool value);

    qsizetype NodeCount() const { return childCount(); }
    // The child at index, or none outside the children.
    TreeViewNode* Node(qsizetype index) const;
    // The node becomes the last (or index-th) child; a node that has a parent or tree leaves it.
    void AppendNode(TreeViewNode* node);
    void InsertNode(qsizetype index, TreeViewNode* node);
    // Takes the child out of this node and deletes it with its subtree; nothing for another node.
    void RemoveChild(TreeViewNode* node);
    // Takes the child out without deleting it; the caller owns it.
    std::unique_ptr<TreeViewNode> TakeChild(TreeViewNode* node);
    // The node above, or none for a top-level node.
    TreeViewNode* ParentNode() const;
    // 0 for a top-level node, 1 for its children, and so on.
    int Depth() const;
    DesktopTreeView* TreeView() const;

    // Whether the check state the tree last reported differs from the box (the tree's bookkeeping).
    bool takeCheckChange();

    // A node taken as a TreeViewNode, or none.
    static TreeViewNode* from(QTreeWidgetItem* item);

private:
    QVariant mItemData;
    Color mTextColor;
    bool mHasTextColor = false;
    bool mHasCheckbox = false;
    bool mReportedChecked = false;
    Watcher* mWatcher = nullptr;
};
