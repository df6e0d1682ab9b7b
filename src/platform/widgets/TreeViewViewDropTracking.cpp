#include "platform/widgets/TreeViewViewDropTracking.h"

#include "platform/Exceptions.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

namespace {

void runRealDrag(TreeViewViewDropTracking& tree, const QString& text)
{
    // QDrag lets itself go once the drag is over; the tree as its parent covers the rest.
    QPointer<QDrag> drag = new QDrag(&tree);
    drag->setMimeData(TreeViewViewDropTracking::nodeDragData(text));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// A node's drag is no text, so a text field it is let go over takes nothing from it.
const QString kNodeDragFormat = QStringLiteral("application/x-skelvane-tree-node");

// A node's drag, or text dragged in from elsewhere.
bool carriesDrop(const QMimeData* data)
{
    return data && (data->hasFormat(kNodeDragFormat) || data->hasText());
}

QString droppedText(const QMimeData& data)
{
    return data.hasFormat(kNodeDragFormat) ? QString::fromUtf8(data.data(kNodeDragFormat)) : data.text();
}

// Takes such a drag as a copy (a move would drop the node's data); refuses others.
void acceptAsCopy(QDragMoveEvent* event)
{
    if (!carriesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

TreeViewViewDropTracking::DragRunner& dragRunner()
{
    static TreeViewViewDropTracking::DragRunner runner = runRealDrag;
    return runner;
}

} // namespace

TreeViewViewDropTracking::TreeViewViewDropTracking(QWidget* parent) : DesktopTreeView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

QMimeData* TreeViewViewDropTracking::nodeDragData(const QString& text)
{
    auto* data = new QMimeData;
    data->setData(kNodeDragFormat, text.toUtf8());
    return data;
}

TreeViewViewDropTracking::DragRunner TreeViewViewDropTracking::setDragRunner(DragRunner runner)
{
    DragRunner previous = std::move(dragRunner());
    dragRunner() = runner ? std::move(runner) : DragRunner(runRealDrag);
    return previous;
}

TreeViewViewDropTracking::~TreeViewViewDropTracking()
{
    // The nodes go after this, with the base tree: none of them may call back.
    if (mInflight)
        mInflight->unwatch(this);
}

TreeViewNode* TreeViewViewDropTracking::inflightNode() const
{
    return mInflight ? mInflight : mDeparted.get();
}

void TreeViewViewDropTracking::setInflightNode(TreeViewNode* node)
{
    TreeViewNode* kept = node && node->treeWidget() == this ? node : nullptr;
    if (mInflight && mInflight != kept)
        mInflight->unwatch(this);
    mInflight = kept;
    mDeparted.reset();
    if (kept)
        kept->watch(this);
}

void TreeViewViewDropTracking::watchedNodeLeaving(const TreeViewNode& node) noexcept
{
    if (&node != mInflight)
        return;
    mInflight = nullptr;
    try {
        mDeparted.reset(cloneInto(node, -1));
    } catch (...) {
        // Called from a node's destructor: with no copy the next drop finds nothing in flight.
        mDeparted.reset();
    }
}

TreeViewNode* TreeViewViewDropTracking::cloneNode(const TreeViewNode* node, CloneDepth depth) const
{
    if (!node)
        throw NilObjectException(QStringLiteral("TreeViewViewDropTracking::cloneNode was given no node"));
    return cloneInto(*node, depth == CloneDepth::DirectChildren ? 1 : -1);
}

TreeViewNode* TreeViewViewDropTracking::cloneInto(const TreeViewNode& node, int levels) const
{
    auto copy = std::make_unique<TreeViewNode>(node.Text());
    copy->setItemData(mCopier ? mCopier(node.ItemData()) : node.ItemData());
    if (node.HasTextColor())
        copy->setTextColor(node.TextColor());
    if (levels == 0)
        return copy.release();
    for (qsizetype i = 0; i < node.NodeCount(); ++i)
        if (const TreeViewNode* child = node.Node(i))
            copy->AppendNode(cloneInto(*child, levels - 1));
    return copy.release();
}

void TreeViewViewDropTracking::insertCopy(TreeViewNode* parent, qsizetype index, TreeViewNode* copy)
{
    if (!copy)
        throw NilObjectException(QStringLiteral("TreeViewViewDropTracking::insertCopy was given no node"));
    if (parent)
        parent->InsertNode(index, copy);
    else
        InsertNode(index, copy);
    // The nodes below stay closed, as every new node is.
    copy->setExpanded(true);
}

void TreeViewViewDropTracking::beginDragNode(TreeViewNode* node)
{
    if (!node)
        throw NilObjectException(QStringLiteral("A drag began on no node"));
    DragItem item;
    emit BeginDragNode(node, int(allNodes().indexOf(node)), &item);
    if (item.dragRequested)
        dragRunner()(*this, item.Text);
}

void TreeViewViewDropTracking::dropObject(TreeViewNode* target, const QString& text)
{
    DragItem item;
    item.Text = text;
    emit DropObject(target && target->treeWidget() == this ? target : nullptr, &item);
}

void TreeViewViewDropTracking::startDrag(Qt::DropActions)
{
    TreeViewNode* node = TreeViewNode::from(currentItem());
    if (!node)
        return;
    EventGuard::run(QStringLiteral("TreeViewViewDropTracking::BeginDragNode"), [&] { beginDragNode(node); });
}

void TreeViewViewDropTracking::dragEnterEvent(QDragEnterEvent* event)
{
    guardedEvent("TreeViewViewDropTracking::dragEnterEvent", [&] { acceptAsCopy(event); });
}

void TreeViewViewDropTracking::dragMoveEvent(QDragMoveEvent* event)
{
    guardedEvent("TreeViewViewDropTracking::dragMoveEvent", [&] {
        // The base view scrolls near the edges and tracks the hovered row; it refuses these drags itself.
        DesktopTreeView::dragMoveEvent(event);
        acceptAsCopy(event);
    });
}

void TreeViewViewDropTracking::dropEvent(QDropEvent* event)
{
    if (!carriesDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    TreeViewNode* target = TreeViewNode::from(itemAt(event->position().toPoint()));
    const QString text = droppedText(*event->mimeData());
    EventGuard::run(QStringLiteral("TreeViewViewDropTracking::DropObject"),
                    [&] { dropObject(target, text); });
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
}
