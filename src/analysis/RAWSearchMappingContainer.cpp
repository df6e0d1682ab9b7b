/*
 * Connects the mapping tree view to the commands that edit it. Menu choices and drops go to
 * MappingTreeCommands, which works on the tree and calls back through the MappingEditHost
 * functions at the end for variables, dialog data, change notices and undo. Those callbacks pass
 * on to the analysis window, which holds the undo history. Building the menu and the dialog data
 * tolerates a pane outside such a window, while notices and undo throw there.
 */
#include "analysis/RAWSearchMappingContainer.h"

#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "analysis/mapping/ActionTreeWiring.h"
#include "analysis/mapping/MappingDropRules.h"
#include "analysis/mapping/MappingMenuBuilder.h"
#include "analysis/mapping/MappingNodeData.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "platform/widgets/TypedText.h"
#include "vars/VariableTable.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

RAWSearchMappingContainer::RAWSearchMappingContainer(QWidget* parent)
    : QWidget(parent), mTree(new TreeViewViewDropTracking(this))
{
    setObjectName(QStringLiteral("RAWSearchMappingContainer"));
    setToolTip(kTooltip);
    mTree->setObjectName(QStringLiteral("regexActionDetailsTreeView"));
    mTree->setToolTip(kTreeTooltip);
    QFont font(kTreeFontName);
    font.setStyleHint(QFont::Monospace);
    mTree->setFont(font);
    mTree->setNodeHeight(kNodeHeight);
    mTree->setItemDataCopier(MappingNodeData::copyItemData);
    auto* layout = new AnchorLayout(this, kDesignSize);
    layout->place(mTree, 0, 0, 386, 244, AnchorLayout::kAllEdges);
    // MappingEditHost is a private base, so the conversion must happen here inside the class;
    // std::make_unique could not do it from a plain this pointer.
    MappingEditHost& host = *this;
    // A command marks the search pending as it says, not by comparing the tree.
    mCommands = std::make_unique<MappingTreeCommands>(
        *mTree, host, MappingTreeCommands::Rules{.commit = MappingTreeCommands::Commit::OnChangedFlag});

    ActionTreeWiring::connectHandlers(this, mTree, QStringLiteral("RAWSearchMappingContainer"));
    regexActionDetailsTreeView_Opening();
}

RAWSearchMappingContainer::~RAWSearchMappingContainer() = default;

void RAWSearchMappingContainer::regexActionDetailsTreeView_Opening()
{
    ActionTreeWiring::openTree(*mTree);
}

RegexWindowFast& RAWSearchMappingContainer::analysisWindow() const
{
    // Looked up on every call, not stored, because window() gives the current top-level widget and
    // the pane can be created before it is placed in its window.
    auto* analysis = qobject_cast<RegexWindowFast*>(window());
    if (!analysis)
        throw NilObjectException(QStringLiteral("The mapping pane is not in an analysis window"));
    return *analysis;
}

bool RAWSearchMappingContainer::regexActionDetailsTreeView_ConstructContextualMenu(QMenu* menu)
{
    if (!menu)
        throw NilObjectException(QStringLiteral("The mapping tree's menu is missing"));
    // Parts whose surroundings are not found keep the defaults of RootMenuState, so the menu can
    // still be built.
    MappingMenuBuilder::RootMenuState state;
    if (auto* lower = qobject_cast<regexSearchReplaceWestBottomContainer*>(parentWidget()))
        state.patternText = typedText(lower->RAWSearchReplaceInputContainer1()->regexSearchDetailsTextArea());
    if (auto* analysis = qobject_cast<RegexWindowFast*>(window())) {
        RegexCmdTreeView* searches = analysis->getRegexCmdTree();
        TreeViewNode* search = searches ? searches->SelectedNode() : nullptr;
        state.analysisNodeSelected = search != nullptr;
        // Only the searches right below a fixed node search the file and take line windows.
        state.searchesTheFile = search && search->Depth() == 1;
        // A single history entry does not enable undo; at least two are needed.
        state.canUndo = analysis->actionTreeHistory.size() >= 2;
    }
    return MappingMenuBuilder::buildMappingMenu(*menu, mTree->SelectedNode(), state);
}

bool RAWSearchMappingContainer::regexActionDetailsTreeView_ContextualMenuItemSelected(QAction* item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("No menu item was chosen"));
    // The command is chosen by the item's visible text, so a changed menu text must be matched in
    // MappingTreeCommands.
    mCommands->perform(item->text());
    return false;
}

void RAWSearchMappingContainer::regexActionDetailsTreeView_BeginDragNode(TreeViewNode* node, int row,
                                                                         DragItem* item)
{
    if (!node || !item)
        throw NilObjectException(QStringLiteral("A drag began on no node"));
    // The second argument is true for a node without a parent, that is, a top node. A refused node
    // simply starts no drag.
    if (!MappingDropRules::canDrag(node->Text(), !node->ParentNode()))
        return;
    item->Text = QString::number(row);
    // The tree must know the dragged node before the drag starts: the drop handler ignores its
    // DragItem and passes on only the target.
    mTree->setInflightNode(node);
    item->Drag();
}

void RAWSearchMappingContainer::regexActionDetailsTreeView_DropObject(TreeViewNode* target, DragItem*)
{
    mCommands->drop(target);
}

void RAWSearchMappingContainer::deleteVar(TreeViewNode* node)
{
    if (!node)
        throw NilObjectException(QStringLiteral("deleteVar was given no node"));
    // The names are collected first, and the window is asked for only when there are some. A
    // subtree without assignments therefore does not throw in a pane outside an analysis window.
    const QStringList names = MappingNodeData::assignedVariables(*node);
    if (!names.isEmpty())
        analysisWindow().deleteMappingVariables(names);
}

// The pattern is read from the input pane at the time of the call, so a dialog gets the text as
// typed, applied or not. Whatever cannot be found keeps its default.
ArgumentDialogContext RAWSearchMappingContainer::dialogContext() const
{
    ArgumentDialogContext context;
    if (auto* lower = qobject_cast<regexSearchReplaceWestBottomContainer*>(parentWidget()))
        context.patternText =
            typedText(lower->RAWSearchReplaceInputContainer1()->regexSearchDetailsTextArea());
    if (auto* analysis = qobject_cast<RegexWindowFast*>(window()))
        context.macroTable = analysis->macroTable;
    return context;
}

void RAWSearchMappingContainer::mappingTreeChanged(bool undone)
{
    // The window is told first; if there is none, this throws and the repaint is not requested.
    analysisWindow().mappingTreeChanged(undone);
    update();
}

void RAWSearchMappingContainer::undoMappingTree()
{
    analysisWindow().undoActionTreeHistory();
}
