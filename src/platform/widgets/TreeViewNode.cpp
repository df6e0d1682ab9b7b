/*
 * Adds a watcher, a text colour, check box bookkeeping and safe moves between parents to
 * QTreeWidgetItem. Nodes carry the type kType, which is how from recognises them when Qt hands
 * back a plain item. mReportedChecked remembers the last check state accounted for: setChecked
 * updates it in advance, while takeCheckChange compares it with the box to detect a change made
 * elsewhere.
 */
#include "platform/widgets/TreeViewNode.h"

#include "platform/widgets/DesktopTreeView.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <utility>

TreeViewNode::TreeViewNode(const QString& text, bool hasCheckbox)
    : QTreeWidgetItem(kType), mHasCheckbox(hasCheckbox)
{
    QTreeWidgetItem::setText(0, text);
    if (hasCheckbox) {
        setFlags(flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so the flag alone would not be
        // enough.
        QTreeWidgetItem::setCheckState(0, Qt::Unchecked);
    }
}

TreeViewNode::~TreeViewNode()
{
    // Runs before the base destructor deletes the children, so the watcher still sees the whole
    // subtree. The pointer is cleared first, so an unwatch from inside the call finds nothing to
    // do.
    if (Watcher* watcher = std::exchange(mWatcher, nullptr))
        watcher->watchedNodeLeaving(*this);
}

void TreeViewNode::watch(Watcher* watcher)
{
    // The new watcher is in place before the former is told, so an unwatch by the former cannot
    // remove it. Passing null ends the watch and tells the former; passing the same watcher again
    // tells nobody.
    Watcher* former = std::exchange(mWatcher, watcher);
    if (former && former != watcher)
        former->watchedNodeLeaving(*this);
}

void TreeViewNode::unwatch(const Watcher* watcher)
{
    if (watcher && mWatcher == watcher)
        mWatcher = nullptr;
}

void TreeViewNode::setTextColor(const Color& color)
{
    mTextColor = color;
    mHasTextColor = true;
    setForeground(0, QBrush(color.toQColor()));
}

void TreeViewNode::clearTextColor()
{
    mHasTextColor = false;
    mTextColor = Color();
    // An invalid value removes the stored brush, so the view's default text colour applies again.
    setData(0, Qt::ForegroundRole, QVariant());
}

bool TreeViewNode::Checked() const
{
    return mHasCheckbox && checkState(0) == Qt::Checked;
}

void TreeViewNode::setChecked(bool value)
{
    if (!mHasCheckbox)
        return;
    // Must come before the box changes: a takeCheckChange made from the resulting change signal
    // then finds no difference.
    mReportedChecked = value;
    QTreeWidgetItem::setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
}

TreeViewNode* TreeViewNode::Node(qsizetype index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return from(child(int(index)));
}

namespace {

// A node that sits somewhere leaves its place before it moves.
void detach(TreeViewNode* node)
{
    // A node with neither parent nor tree is left as it is.
    if (QTreeWidgetItem* above = node->parent())
        above->removeChild(node);
    else if (QTreeWidget* tree = node->treeWidget())
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
}

} // namespace

void TreeViewNode::AppendNode(TreeViewNode* node)
{
    InsertNode(childCount(), node);
}

void TreeViewNode::InsertNode(qsizetype index, TreeViewNode* node)
{
    if (!node || node == this)
        return;
    detach(node);
    // Clamped after detaching, because moving a child within its own parent shrinks the count.
    // Appending the first of three children asks for index 3, two remain, and the node lands at 2,
    // the end.
    insertChild(int(std::clamp<qsizetype>(index, 0, childCount())), node);
}

void TreeViewNode::RemoveChild(TreeViewNode* node)
{
    // TakeChild yields null for a node that is not a child here, and the reset then deletes
    // nothing.
    TakeChild(node).reset();
}

std::unique_ptr<TreeViewNode> TreeViewNode::TakeChild(TreeViewNode* node)
{
    if (!node || node->parent() != this)
        return nullptr;
    removeChild(node);
    return std::unique_ptr<TreeViewNode>(node);
}

TreeViewNode* TreeViewNode::ParentNode() const
{
    return from(parent());
}

int TreeViewNode::Depth() const
{
    int depth = 0;
    for (const QTreeWidgetItem* above = parent(); above; above = above->parent())
        ++depth;
    return depth;
}

DesktopTreeView* TreeViewNode::TreeView() const
{
    return qobject_cast<DesktopTreeView*>(treeWidget());
}

bool TreeViewNode::takeCheckChange()
{
    // Reading the change also consumes it: after a user ticks the box the first call returns true
    // and the next false. Change signals caused by text or colour give false.
    const bool now = Checked();
    if (now == mReportedChecked)
        return false;
    mReportedChecked = now;
    return true;
}

TreeViewNode* TreeViewNode::from(QTreeWidgetItem* item)
{
    // The type must be checked before the static_cast, which verifies nothing itself.
    return item && item->type() == kType ? static_cast<TreeViewNode*>(item) : nullptr;
}
