/*
 * Turns QTreeWidget's raw item signals into SelectionChanged and NodeCheckChanged for the tree's
 * owner. Raw changes enter through selectionMayHaveChanged and itemMayHaveChanged, which emit at
 * once or, while the hold count is above zero, only set a flag. withSignalsHeld raises that count
 * around bulk work such as RemoveNode and reports from the flags when the outermost call ends.
 * Right-button events are swallowed before the base class can act on them, and contextMenuEvent
 * has the owner fill a new menu each time.
 */
#include "platform/widgets/DesktopTreeView.h"

#include "platform/widgets/GuardedConnect.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Gives every row the tree's node height, when it has one.
class NodeHeightDelegate : public QStyledItemDelegate
{
public:
    explicit NodeHeightDelegate(DesktopTreeView* tree) : QStyledItemDelegate(tree), mTree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the height is replaced; the width stays what the style asks for. A node height of 0
        // keeps the style's height too.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (mTree->NodeHeight() > 0)
            size.setHeight(mTree->NodeHeight());
        return size;
    }

private:
    DesktopTreeView* mTree;
};

bool within(const QTreeWidgetItem* item, const QTreeWidgetItem* top)
{
    for (; item; item = item->parent())
        if (item == top)
            return true;
    return false;
}

} // namespace

DesktopTreeView::DesktopTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setRootIsDecorated(true);
    // The view takes the height of one row for all of them, so rows of differing height are not
    // supported.
    setUniformRowHeights(true);
    // Drag and drop is the business of the trees that want it; they install their own handlers.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    header()->setStretchLastSection(true);
    setItemDelegate(new NodeHeightDelegate(this));
    guardedConnect(this, &QTreeWidget::itemSelectionChanged, this,
                   QStringLiteral("DesktopTreeView::SelectionChanged"),
                   [this] { selectionMayHaveChanged(); });
    guardedConnect(this, &QTreeWidget::itemChanged, this, QStringLiteral("DesktopTreeView::NodeCheckChanged"),
                   [this](QTreeWidgetItem* item, int) { itemMayHaveChanged(item); });
}

DesktopTreeView::~DesktopTreeView()
{
    // Deleting the nodes must not call handlers of an owner that is going away.
    blockSignals(true);
}

TreeViewNode* DesktopTreeView::RootNode(qsizetype index) const
{
    if (index < 0 || index >= topLevelItemCount())
        return nullptr;
    return TreeViewNode::from(topLevelItem(int(index)));
}

void DesktopTreeView::AppendNode(TreeViewNode* node)
{
    InsertNode(topLevelItemCount(), node);
}

void DesktopTreeView::InsertNode(qsizetype index, TreeViewNode* node)
{
    if (!node)
        return;
    // A node must leave its old place before it can be inserted, and index counts the places after
    // that. With A, B, C at top level, AppendNode(A) passes 3; taking A out leaves 2 nodes, 3 is
    // clamped to 2, and the order becomes B, C, A. A negative index becomes 0.
    if (QTreeWidgetItem* above = node->parent())
        above->removeChild(node);
    else if (QTreeWidget* tree = node->treeWidget())
        tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    insertTopLevelItem(int(std::clamp<qsizetype>(index, 0, topLevelItemCount())), node);
}

void DesktopTreeView::RemoveAllNodes()
{
    withSignalsHeld([this] { clear(); });
}

void DesktopTreeView::RemoveNode(TreeViewNode* node)
{
    // A node that stands in no tree has a null treeWidget() and is left alone too, not deleted.
    if (!node || node->treeWidget() != this)
        return;
    withSignalsHeld([&] {
        // Qt would move the current row, and with it the selection, to a neighbour.
        if (within(currentItem(), node))
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        delete node;
    });
}

TreeViewNode* DesktopTreeView::SelectedNode() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : TreeViewNode::from(selected.first());
}

bool DesktopTreeView::SelectNode(TreeViewNode* node)
{
    if (!node) {
        clearSelection();
        return true;
    }
    if (node->treeWidget() != this)
        return false;
    // One step, so the change is reported once.
    selectionModel()->setCurrentIndex(indexFromItem(node),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void DesktopTreeView::ExpandAll(bool expand)
{
    if (expand)
        expandAll();
    else
        collapseAll();
}

void DesktopTreeView::ExpandAncestorsOf(TreeViewNode* node, bool expand)
{
    if (!node)
        return;
    // The walk starts at the parent, so the node's own expansion is untouched and a top-level node
    // changes nothing.
    for (QTreeWidgetItem* above = node->parent(); above; above = above->parent())
        above->setExpanded(expand);
}

void DesktopTreeView::setNodeHeight(int height)
{
    mNodeHeight = std::max(height, 0);
    scheduleDelayedItemsLayout();
}

int DesktopTreeView::VerticalScrollbarMax() const
{
    return verticalScrollBar()->maximum();
}

int DesktopTreeView::VerticalScrollbarValue() const
{
    return verticalScrollBar()->value();
}

void DesktopTreeView::setVerticalScrollbarValue(int value)
{
    verticalScrollBar()->setValue(value);
}

void DesktopTreeView::buildContextualMenu(QMenu& menu, const QPoint& pos)
{
    emit ConstructContextualMenu(&menu, pos);
}

void DesktopTreeView::chooseContextualMenuItem(QAction* item)
{
    emit ContextualMenuItemSelected(item);
}

QList<TreeViewNode*> DesktopTreeView::allNodes() const
{
    QList<TreeViewNode*> nodes;
    // A std::function, so that the lambda can call itself by name. An item that is no TreeViewNode
    // is left out, but its children are still visited.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (TreeViewNode* node = TreeViewNode::from(item))
            nodes.append(node);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return nodes;
}

void DesktopTreeView::withSignalsHeld(const std::function<void()>& body)
{
    // A count, not a flag, so calls can nest: an inner call ends with the count still above 0 and
    // leaves the report to the outermost one.
    ++mHold;
    try {
        body();
    } catch (...) {
        // The count must come down on failure too, or the tree would stay silent from then on. The
        // held flags stay set for the next call that completes.
        --mHold;
        throw;
    }
    if (--mHold > 0)
        return;
    // The flag is cleared before the handlers run, so a change they make under a new hold is noted
    // afresh. Checks are reported before the selection.
    if (std::exchange(mHeldChecks, false)) {
        for (TreeViewNode* node : allNodes())
            if (node->takeCheckChange())
                emit NodeCheckChanged(node);
    }
    if (std::exchange(mHeldSelection, false))
        selectionMayHaveChanged();
}

void DesktopTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    guardedEvent("DesktopTreeView::contextMenuEvent", [&] {
        QMenu menu(this);
        buildContextualMenu(menu, viewport()->mapFrom(this, event->pos()));
        if (menu.isEmpty())
            return;
        // The menu still exists while the choice is reported, so an action it owns is valid in the
        // handler.
        if (QAction* chosen = menu.exec(event->globalPos()))
            chooseContextualMenuItem(chosen);
    });
}

void DesktopTreeView::mousePressEvent(QMouseEvent* event)
{
    // The base class would select the node under the pointer. Accepting the event also keeps it
    // from going on to the parent widget.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void DesktopTreeView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void DesktopTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void DesktopTreeView::selectionMayHaveChanged()
{
    if (mHold > 0) {
        mHeldSelection = true;
        return;
    }
    // A handler that changes the selection again gets the news after it has returned.
    if (mDispatchingSelection) {
        // The loop already running below picks this up. Two changes inside one handler set the
        // same flag, so they cost one more SelectionChanged, not two.
        mSelectionPending = true;
        return;
    }
    mDispatchingSelection = true;
    try {
        do {
            mSelectionPending = false;
            emit SelectionChanged();
        } while (mSelectionPending);
    } catch (...) {
        // Without this reset, a throwing handler would leave later changes marked as pending and
        // never emitted.
        mDispatchingSelection = false;
        mSelectionPending = false;
        throw;
    }
    mDispatchingSelection = false;
}

void DesktopTreeView::itemMayHaveChanged(QTreeWidgetItem* item)
{
    if (mHold > 0) {
        mHeldChecks = true;
        return;
    }
    // itemChanged also comes for text, icon and other data, so takeCheckChange decides whether
    // there is a check change to report.
    TreeViewNode* node = TreeViewNode::from(item);
    if (node && node->HasCheckbox() && node->takeCheckChange())
        emit NodeCheckChanged(node);
}
