/*
 * Shows a tree of MyTreeViewNode objects as tree items and keeps the two in step. Every item made
 * here carries a shared pointer to its node, and a map leads from the node back to its item.
 * Adding and removing a search change nodes, items and map together, while refresh copies the
 * nodes' present state into the items that exist. A tick travels the other way, from item to node.
 */
#include "analysis/RegexCmdTreeView.h"

#include "platform/Exceptions.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/GuardedConnect.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

RegexCmdTreeView::RegexCmdTreeView(QWidget* parent) : DesktopTreeView(parent)
{
    setObjectName(QStringLiteral("RegexCmdTree"));
    setToolTip(QStringLiteral("Right click to add, del and run hierarchical regex searches."));
    setFrameShape(QFrame::NoFrame);
    followAppearance();
    setNodeHeight(kNodeHeight);
    // The tick goes straight into the node, so a later refresh keeps it instead of putting the old
    // state back.
    guardedConnect(this, &DesktopTreeView::NodeCheckChanged, this,
                   QStringLiteral("RegexCmdTreeView::NodeCheckChanged"), [this](TreeViewNode* item) {
                       if (auto node = nodeOf(item))
                           node->checked = item->Checked();
                   });
}

void RegexCmdTreeView::followAppearance()
{
    // The tree's own background: lavender, or dark grey with white text in the dark appearance.
    QPalette colours = palette();
    if (DarkAppearance::isDarkMode()) {
        colours.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
        colours.setColor(QPalette::Text, Qt::white);
    } else {
        colours.setColor(QPalette::Base, QColor(0xDF, 0xDE, 0xF5));
        // Taken from the application, because the tree's own palette may still hold the white of
        // the dark appearance.
        colours.setColor(QPalette::Text, QGuiApplication::palette().color(QPalette::Text));
    }
    setPalette(colours);
}

bool RegexCmdTreeView::event(QEvent* event)
{
    const bool handled = DesktopTreeView::event(event);
    // The application's palette reaches a tree with colours of its own as a change of its palette,
    // as do the colours set here.
    const QEvent::Type type = event->type();
    if ((type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange) &&
        !mFollowingAppearance) {
        // Setting the palette sends this widget another PaletteChange before the call returns;
        // without the flag the handler would call itself over and over.
        mFollowingAppearance = true;
        guardedEvent("RegexCmdTreeView::followAppearance", [this] { followAppearance(); });
        mFollowingAppearance = false;
    }
    return handled;
}

void RegexCmdTreeView::setAnalysisTree(const AnalysisTree& tree, bool selectRootFile)
{
    // Checked before anything is cleared, so a throw leaves the present tree as it was.
    if (!tree.rootFile || !tree.reports)
        throw NilObjectException(QStringLiteral("An analysis tree needs both of its fixed nodes"));
    withSignalsHeld([&] {
        clear();
        // Clearing the tree deletes its items, so the map has to be emptied too or itemOf would
        // return dangling pointers.
        mItems.clear();
        TreeViewNode* rootFile = makeItems(tree.rootFile);
        AppendNode(rootFile);
        AppendNode(makeItems(tree.reports));
        ExpandAll(true);
        if (selectRootFile)
            SelectNode(rootFile);
    });
}

AnalysisTree RegexCmdTreeView::analysisTree() const
{
    // Relies on the order in which setAnalysisTree appends the fixed nodes: root file first,
    // reports second.
    return {nodeOf(RootNode(0)), nodeOf(RootNode(1))};
}

std::shared_ptr<MyTreeViewNode> RegexCmdTreeView::nodeOf(const TreeViewNode* item) const
{
    return item ? item->ItemData().value<std::shared_ptr<MyTreeViewNode>>() : nullptr;
}

TreeViewNode* RegexCmdTreeView::itemOf(const MyTreeViewNode* node) const
{
    return mItems.value(node, nullptr);
}

TreeViewNode* RegexCmdTreeView::appendSearchNode(TreeViewNode* parentItem,
                                                 const std::shared_ptr<MyTreeViewNode>& child)
{
    const auto parent = nodeOf(parentItem);
    // A null parent item gives a null node, so the first test ends the check before the item is
    // dereferenced.
    if (!parent || parentItem->treeWidget() != this)
        throw NilObjectException(QStringLiteral("A search can only be added under a node of the tree"));
    AnalysisTreeConverter::attach(parent, child);
    // Made after the attach and for the whole branch, so a child that brings searches of its own
    // shows them too.
    TreeViewNode* item = makeItems(child);
    parentItem->AppendNode(item);
    return item;
}

void RegexCmdTreeView::removeSearchNode(TreeViewNode* item)
{
    if (!item || item->treeWidget() != this)
        return;
    const auto node = nodeOf(item);
    if (node) {
        if (auto parent = node->getParent())
            parent->removeChild(node.get());
    }
    // The map entries go first, since forget reads the items that RemoveNode takes away.
    forget(item);
    RemoveNode(item);
}

// Brings existing items up to date only; it neither adds nor removes any.
void RegexCmdTreeView::refresh()
{
    for (TreeViewNode* item : allNodes())
        if (const auto node = nodeOf(item))
            show(*item, *node);
}

TreeViewNode* RegexCmdTreeView::makeItems(const std::shared_ptr<MyTreeViewNode>& node)
{
    auto* item = new TreeViewNode(node->text, true);
    item->setItemData(QVariant::fromValue(node));
    show(*item, *node);
    mItems.insert(node.get(), item);
    for (qsizetype i = 0; i < node->childCount(); ++i)
        if (auto child = AnalysisTreeConverter::childAt(*node, i))
            item->AppendNode(makeItems(child));
    return item;
}

// Takes the whole branch out of the map: a search with two children loses three entries.
void RegexCmdTreeView::forget(TreeViewNode* item)
{
    if (const auto node = nodeOf(item))
        mItems.remove(node.get());
    for (qsizetype i = 0; i < item->NodeCount(); ++i)
        forget(item->Node(i));
}

// Writes only what differs, so refreshing an unchanged node leaves its item alone.
void RegexCmdTreeView::show(TreeViewNode& item, const MyTreeViewNode& node)
{
    if (item.Text() != node.text)
        item.setText(node.text);
    if (node.textColor) {
        if (!item.HasTextColor() || item.TextColor() != *node.textColor)
            item.setTextColor(*node.textColor);
    } else if (item.HasTextColor()) {
        item.clearTextColor();
    }
    if (item.Checked() != node.checked)
        item.setChecked(node.checked);
    // A node that holds what this version does not know carries a warning sign, and says what on hover.
    const QStringList unknown = node.unknownRecords();
    const QString tip =
        unknown.isEmpty() ? QString() : kUnknownRecordsTip + QLatin1Char('\n') + unknown.join(u'\n');
    // The tip is empty exactly when there are no unknown records, so comparing tips also tells
    // whether the icon is due for a change.
    if (item.toolTip(0) != tip) {
        item.setToolTip(0, tip);
        item.setIcon(0, unknown.isEmpty()
                            ? QIcon()
                            : QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    }
}
