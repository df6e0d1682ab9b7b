#include "macroeditor/MacroTreeContainer.h"

#include "analysis/RegexWindowFast.h"
#include "analysis/mapping/ActionTreeWiring.h"
#include "analysis/mapping/MappingMenuBuilder.h"
#include "analysis/mapping/MappingNodeData.h"
#include "dialogs/ArgumentDialogTable.h"
#include "macroeditor/MacroTreeRules.h"
#include "macroeditor/macroEditorWindow.h"
#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/TreeViewViewDropTracking.h"

#include <QAction>
#include <QMenu>

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

MacroTreeContainer::MacroTreeContainer(QWidget* parent)
    : QWidget(parent), mTree(new TreeViewViewDropTracking(this))
{
    setObjectName(QStringLiteral("macroTreeContainerInst"));
    mTree->setObjectName(QStringLiteral("regexActionDetailsTreeView"));
    mTree->setToolTip(kTreeTooltip);
    mTree->setHeaderHidden(true);
    mTree->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont font(kTreeFontName);
    font.setStyleHint(QFont::Monospace);
    mTree->setFont(font);
    mTree->setNodeHeight(kNodeHeight);
    mTree->setItemDataCopier(MappingNodeData::copyItemData);
    auto* layout = new AnchorLayout(this, kDesignSize);
    layout->place(mTree, 0, 0, kDesignSize.width(), kDesignSize.height(), AnchorLayout::kAllEdges);

    MappingEditHost& host = *this;
    MappingTreeCommands::Rules rules;
    rules.topLevelDelete = MappingTreeCommands::TopLevelDelete::Removed;
    rules.dropOutcome = MacroTreeRules::dropOutcome;
    // A dropped copy holds the dragged node and its direct children; their own children stay behind.
    rules.dropCopy = TreeViewViewDropTracking::CloneDepth::DirectChildren;
    rules.finishCopy = MacroTreeRules::colourCopy;
    mCommands = std::make_unique<MappingTreeCommands>(*mTree, host, std::move(rules));

    ActionTreeWiring::connectHandlers(this, mTree, QStringLiteral("MacroTreeContainer"));
    regexActionDetailsTreeView_Opening();
}

MacroTreeContainer::~MacroTreeContainer() = default;

void MacroTreeContainer::regexActionDetailsTreeView_Opening()
{
    ActionTreeWiring::openTree(*mTree);
}

macroEditorWindow* MacroTreeContainer::editor() const
{
    return qobject_cast<macroEditorWindow*>(parentWidget());
}

bool MacroTreeContainer::regexActionDetailsTreeView_ConstructContextualMenu(QMenu* menu)
{
    if (!menu)
        throw NilObjectException(QStringLiteral("The macro tree's menu is missing"));
    const TreeViewNode* selected = mTree->SelectedNode();
    if (!selected)
        return true;
    if (MacroTreeRules::offersAddMenu(selected->Text())) {
        MappingMenuBuilder::appendEntries(*menu, MacroTreeRules::addMenuEntries(), false);
        return true;
    }
    if (MappingNodeData::holdsUnknownRecord(*selected))
        menu->addAction(MappingMenuBuilder::kDeleteItem);
    else
        MappingMenuBuilder::appendActionNodeItems(*menu, selected->Text(), MacroTreeRules::offersItemsFor);
    return true;
}

bool MacroTreeContainer::regexActionDetailsTreeView_ContextualMenuItemSelected(QAction* item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("No menu item was chosen"));
    perform(item->text());
    return false;
}

bool MacroTreeContainer::lacksItsRecord(const TreeViewNode& node)
{
    const ArgumentDialogKind* kind = actionKindForNodeText(node.Text());
    if (!kind || (kind->form != NodeForm::Arguments && kind->form != NodeForm::ScriptName))
        return false;
    return !MappingNodeData::recordOf(node);
}

bool MacroTreeContainer::offers(const TreeViewNode& selected, const QString& caption)
{
    if (!MacroTreeRules::carriesOut(caption))
        return false;
    // Only what the selected node's menu offers: the add items and "Delete" on a "Mappings" node,
    // the items of its kind on an action node, and never a dialog on a record the node does not carry.
    const bool addMenu = MacroTreeRules::offersAddMenu(selected.Text());
    const bool edit = sameText(caption, MappingMenuBuilder::kEditItem);
    if (!edit && !sameText(caption, MappingMenuBuilder::kDeleteItem))
        return addMenu;
    if (addMenu)
        return !edit;
    if (MappingNodeData::holdsUnknownRecord(selected))
        return !edit;
    const ArgumentDialogKind* kind = actionKindForNodeText(selected.Text());
    return kind && MacroTreeRules::offersItemsFor(*kind) && !(edit && lacksItsRecord(selected));
}

bool MacroTreeContainer::perform(const QString& caption)
{
    const TreeViewNode* selected = mTree->SelectedNode();
    if (!selected)
        return false;
    const bool changed = offers(*selected, caption) && mCommands->perform(caption);
    // Every choice ends by writing the tree into the selected macro, whatever it did: so the macro
    // also takes the drops made since the last choice. With none selected the change stays in the
    // tree, until a selection shows a macro's stored tree instead.
    if (macroEditorWindow* window = editor())
        window->storeSelectedMacroTree();
    return changed;
}

void MacroTreeContainer::regexActionDetailsTreeView_BeginDragNode(TreeViewNode* node, int row, DragItem* item)
{
    if (!node || !item)
        throw NilObjectException(QStringLiteral("A drag began on no node"));
    if (!MacroTreeRules::canDrag(node->Text()))
        return;
    item->Text = QString::number(row);
    mTree->setInflightNode(node);
    item->Drag();
}

void MacroTreeContainer::regexActionDetailsTreeView_DropObject(TreeViewNode* target, DragItem*)
{
    mCommands->drop(target);
}

ArgumentDialogContext MacroTreeContainer::dialogContext() const
{
    ArgumentDialogContext context;
    if (macroEditorWindow* window = editor())
        context.macroTable = window->macroTable;
    return context;
}

VariableTable* MacroTreeContainer::variableTable() const
{
    macroEditorWindow* window = editor();
    return window && window->parent ? window->parent->varTable.get() : nullptr;
}

void MacroTreeContainer::mappingTreeChanged(bool)
{
    // Nothing here: perform writes the tree back after every menu choice, and a drop changes the
    // tree only, until the next choice.
}

void MacroTreeContainer::forgetVariablesOf(TreeViewNode& node)
{
    macroEditorWindow* window = editor();
    if (!window || !window->parent)
        return;
    // Only the deleted node's own variable: an assignment below it leaves the tree with it and
    // keeps its variable.
    const QString name = MappingNodeData::assignedVariable(node);
    if (!name.isEmpty())
        window->parent->deleteMappingVariables({name});
}
