#include "analysis/mapping/MappingTreeCommands.h"

#include "analysis/mapping/MappingMenuBuilder.h"
#include "analysis/mapping/MappingNodeData.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/TreeViewViewDropTracking.h"

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Color presetColourOf(const ArgumentDialogKind& kind)
{
    return Color(std::uint8_t(kind.presetColour >> 16), std::uint8_t(kind.presetColour >> 8),
                 std::uint8_t(kind.presetColour));
}

} // namespace

MappingTreeCommands::MappingTreeCommands(TreeViewViewDropTracking& tree, MappingEditHost& host, Rules rules)
    : mTree(tree), mHost(host), mRules(std::move(rules))
{
}

bool MappingTreeCommands::perform(const QString& caption)
{
    const QStringList before = MappingNodeData::describe(mTree);
    const bool undo = sameText(caption, MappingMenuBuilder::kUndoItem);
    bool flagged = false;
    if (undo) {
        mHost.undoMappingTree();
        flagged = true;
    } else if (sameText(caption, MappingMenuBuilder::kEditItem)) {
        const TreeViewNode* selected = mTree.SelectedNode();
        const ArgumentDialogKind* kind = selected ? actionKindForNodeText(selected->Text()) : nullptr;
        flagged = editSelected() && kind && kind->form != NodeForm::CaptureGroup;
    } else if (sameText(caption, MappingMenuBuilder::kDeleteItem)) {
        flagged = deleteSelected();
    } else if (const ArgumentDialogKind* kind = actionKindForCaption(caption)) {
        flagged = addNode(*kind, caption) && !kind->quietAdd;
    } else {
        return false;
    }
    const bool commit =
        mRules.commit == Commit::OnChangedFlag ? flagged : MappingNodeData::describe(mTree) != before;
    if (!commit)
        return false;
    mHost.mappingTreeChanged(undo);
    return true;
}

std::shared_ptr<OperationDescriptor> MappingTreeCommands::newRecordFor(const ArgumentDialogKind& kind) const
{
    auto record = std::make_shared<OperationDescriptor>();
    if (kind.presetAmount)
        record->amount = QString::fromUtf8(kind.presetAmount);
    if (kind.checksVariableNames)
        record->setVariableTable(mHost.variableTable());
    return record;
}

TreeViewNode* MappingTreeCommands::stillSelected(const TreeViewNode* node) const
{
    TreeViewNode* selected = mTree.SelectedNode();
    return selected && selected == node ? selected : nullptr;
}

bool MappingTreeCommands::addNode(const ArgumentDialogKind& kind, const QString& caption)
{
    auto target = [&]() -> TreeViewNode* {
        return kind.placement == NodePlacement::UnderFirstRoot ? mTree.RootNode(0) : mTree.SelectedNode();
    };
    if (!target())
        return false;
    std::unique_ptr<TreeViewNode> node;
    switch (kind.form) {
    case NodeForm::CaptureGroup:
        node = std::make_unique<TreeViewNode>(caption);
        break;
    case NodeForm::Keyword:
        node = std::make_unique<TreeViewNode>(QString::fromUtf8(kind.keyword));
        break;
    case NodeForm::Colour: {
        // The picker's answer is not asked: after a Cancel the node takes the preset it started at.
        Color colour = presetColourOf(kind);
        ModalService::instance().selectColor(mTree.window(), colour, QString::fromUtf8(kind.colourPrompt));
        node = std::make_unique<TreeViewNode>(QString::fromUtf8(kind.keyword));
        node->setTextColor(colour);
        node->setItemData(QVariant::fromValue(colour));
        break;
    }
    case NodeForm::Arguments:
    case NodeForm::ScriptName: {
        const std::shared_ptr<OperationDescriptor> record = newRecordFor(kind);
        if (!kind.presetAmount && !showArgumentDialog(kind, record, mHost.dialogContext()))
            return false;
        node = std::make_unique<TreeViewNode>(nodeTextFor(kind, *record));
        node->setItemData(QVariant::fromValue(record));
        break;
    }
    }
    // Looked up again: a dialog may have taken its time.
    TreeViewNode* parent = target();
    if (!parent)
        return false;
    TreeViewNode* added = node.release();
    parent->AppendNode(added);
    mTree.ExpandAncestorsOf(added, true);
    if (kind.form == NodeForm::CaptureGroup)
        mTree.SelectNode(added);
    return true;
}

bool MappingTreeCommands::editSelected()
{
    TreeViewNode* node = mTree.SelectedNode();
    if (!node)
        return false;
    const ArgumentDialogKind* kind = actionKindForNodeText(node->Text());
    if (!kind || !kind->editable)
        return false;
    switch (kind->form) {
    case NodeForm::CaptureGroup:
        return editCaptureGroup(*node);
    case NodeForm::Colour:
        return editColour(*kind, *node);
    case NodeForm::Arguments:
    case NodeForm::ScriptName:
        return editRecord(*kind, *node);
    case NodeForm::Keyword:
        break;
    }
    return false;
}

bool MappingTreeCommands::editCaptureGroup(TreeViewNode& node)
{
    // The chooser offers the groups; it starts without a choice.
    auto record = std::make_shared<OperationDescriptor>();
    const ArgumentDialogKind* kind = actionKindForNodeText(node.Text());
    if (!kind || !showArgumentDialog(*kind, record, mHost.dialogContext()))
        return false;
    // Whatever the chooser gives becomes the node's whole text, an empty one or one that names no
    // group included.
    TreeViewNode* edited = stillSelected(&node);
    if (!edited)
        return false;
    edited->setText(record->amount);
    return true;
}

bool MappingTreeCommands::editColour(const ArgumentDialogKind& kind, TreeViewNode& node)
{
    // The picker starts at the kind's preset, not at the node's colour. A Cancel leaves the node's
    // colour as it was: written anyway, the preset would take the place of the user's colour.
    Color colour = presetColourOf(kind);
    if (!ModalService::instance().selectColor(mTree.window(), colour, QString::fromUtf8(kind.colourPrompt)))
        return true;
    TreeViewNode* edited = stillSelected(&node);
    if (!edited)
        return false;
    edited->setTextColor(colour);
    edited->setItemData(QVariant::fromValue(colour));
    return true;
}

bool MappingTreeCommands::editRecord(const ArgumentDialogKind& kind, TreeViewNode& node)
{
    // The dialog works on a copy: the node, the applied search and the history keep theirs until OK.
    // A condition is written afresh, on a record of its own.
    const std::shared_ptr<OperationDescriptor> own =
        kind.editsNewRecord ? nullptr : MappingNodeData::recordOf(node);
    // The copy keeps the record's variable table, or its want of one.
    auto copy = own ? std::make_shared<OperationDescriptor>(*own) : std::make_shared<OperationDescriptor>();
    if (!showArgumentDialog(kind, copy, mHost.dialogContext()))
        return false;
    TreeViewNode* edited = stillSelected(&node);
    if (!edited)
        return false;
    edited->setItemData(QVariant::fromValue(copy));
    edited->setText(nodeTextFor(kind, *copy));
    return true;
}

bool MappingTreeCommands::deleteSelected()
{
    TreeViewNode* node = mTree.SelectedNode();
    if (!node)
        return false;
    if (!node->ParentNode() && mRules.topLevelDelete == TopLevelDelete::Refused)
        return false;
    mHost.forgetVariablesOf(*node);
    mTree.RemoveNode(node);
    return true;
}

bool MappingTreeCommands::swapSiblings(TreeViewNode* first, TreeViewNode* second)
{
    TreeViewNode* parent = first->ParentNode();
    if (first == second || !parent || second->ParentNode() != parent)
        return false;
    qsizetype low = parent->indexOfChild(first);
    qsizetype high = parent->indexOfChild(second);
    if (low > high)
        std::swap(low, high);
    // Which nodes are open, and which is selected, is the view's and goes when a node is taken
    // out: both are put back as they were, so the swap opens, closes and selects nothing.
    std::vector<std::pair<QTreeWidgetItem*, bool>> open;
    for (QTreeWidgetItem* moved :
         {static_cast<QTreeWidgetItem*>(first), static_cast<QTreeWidgetItem*>(second)}) {
        QList<QTreeWidgetItem*> pending{moved};
        while (!pending.isEmpty()) {
            QTreeWidgetItem* item = pending.takeLast();
            open.emplace_back(item, item->isExpanded());
            for (int i = 0; i < item->childCount(); ++i)
                pending.append(item->child(i));
        }
    }
    TreeViewNode* selected = mTree.SelectedNode();
    // The later one comes out first, so the earlier one's place stays where it was.
    std::unique_ptr<TreeViewNode> later = parent->TakeChild(parent->Node(high));
    std::unique_ptr<TreeViewNode> earlier = parent->TakeChild(parent->Node(low));
    parent->InsertNode(low, later.release());
    parent->InsertNode(high, earlier.release());
    // Selected first: selecting a node opens the nodes above it.
    if (selected && mTree.SelectedNode() != selected)
        mTree.SelectNode(selected);
    for (const auto& [item, expanded] : open)
        item->setExpanded(expanded);
    return true;
}

bool MappingTreeCommands::drop(TreeViewNode* target)
{
    TreeViewNode* dragged = mTree.inflightNode();
    if (!dragged)
        return false;
    // Let go only once the copy is made: the node may be the tree's own copy of a deleted one.
    const bool changed = placeDrop(dragged, target);
    mTree.setInflightNode(nullptr);
    if (changed)
        mHost.mappingTreeChanged(false);
    return changed;
}

TreeViewNode* MappingTreeCommands::copyOf(const TreeViewNode* dragged) const
{
    std::unique_ptr<TreeViewNode> copy(mTree.cloneNode(dragged, mRules.dropCopy));
    if (mRules.finishCopy)
        mRules.finishCopy(*copy);
    return copy.release();
}

bool MappingTreeCommands::placeDrop(TreeViewNode* dragged, TreeViewNode* target)
{
    TreeViewNode* parent = target ? target->ParentNode() : nullptr;
    const MappingDropRules::Outcome outcome =
        target ? mRules.dropOutcome(dragged->Text(), target->Text(), parent != nullptr)
               : MappingDropRules::Outcome::Refused;
    switch (outcome) {
    case MappingDropRules::Outcome::Refused:
        return false;
    case MappingDropRules::Outcome::BeforeTarget:
        if (!parent)
            return false;
        mTree.insertCopy(parent, parent->indexOfChild(target), copyOf(dragged));
        break;
    case MappingDropRules::Outcome::AfterTarget:
        if (!parent)
            return false;
        mTree.insertCopy(parent, parent->indexOfChild(target) + 1, copyOf(dragged));
        break;
    case MappingDropRules::Outcome::FirstChildOfTarget:
        mTree.insertCopy(target, 0, copyOf(dragged));
        break;
    case MappingDropRules::Outcome::LastChildOfTarget:
        mTree.insertCopy(target, target->NodeCount(), copyOf(dragged));
        break;
    case MappingDropRules::Outcome::SwapWithTarget:
        if (!swapSiblings(dragged, target))
            return false;
        break;
    }
    return true;
}
