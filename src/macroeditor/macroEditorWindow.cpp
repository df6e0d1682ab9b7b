#include "macroeditor/macroEditorWindow.h"

#include "analysis/RegexWindowFast.h"
#include "analysis/TreeViewItems.h"
#include "analysis/mapping/MappingMenuBuilder.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "macroeditor/MacroNameWindow.h"
#include "macroeditor/MacroTreeContainer.h"
#include "model/ColorizeActionTreeNode.h"
#include "model/MappingActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/HiddenSelection.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "platform/widgets/WindowPlacement.h"
#include "run/CommandHandlers.h"
#include "vars/MacroTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextEdit>

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where the controls stand at the window's design size.
constexpr QRect kListRect{10, 20, 183, 309};
constexpr QRect kHelpRect{10, 341, 583, 127};
constexpr QRect kTreePaneRect{205, 20, 388, 309};

// An item and everything below it; an item no prototype claims is kept as a group with its children.
ActionTreeNode::Ptr convertItem(const ViewNode& item, const ActionTreeNode::List& prototypes)
{
    ActionTreeNode::Ptr node = MappingTreeConverter::nodeFromItem(item, prototypes, {});
    for (const auto& child : item.children)
        if (child)
            node->addSubNode(convertItem(*child, prototypes));
    return node;
}

// A colour item of a shown macro carries its colour in its data only; its text keeps the tree's colour.
void leaveColourItemsUncoloured(ViewNode& item)
{
    if (sameText(item.text, ColorizeActionTreeNode::kForegroundText) ||
        sameText(item.text, ColorizeActionTreeNode::kBackgroundText))
        item.textColor.reset();
    for (const auto& child : item.children)
        if (child)
            leaveColourItemsUncoloured(*child);
}

} // namespace

const QString macroEditorWindow::kHelpText = QStringLiteral(
    "Right click on the left hand list area to add, edit and delete macros names.\n\n"
    "Left click on left hand list area to show that macros associated action tree in the right hand action "
    "tree area.\n\n"
    "Right click the right hand tree to add, edit and remove sequential actions to be performed by the "
    "macro.  Drag and drop actions to copy them to somewhere else in the sequence (reorder can be done with "
    "a "
    "drag copy and then a delete of the original dragged action). \n\n"
    "Macro are a grouping of actions that can be repeatedly reused in a regex mapping action.  For example "
    "one could define a macro that translates a string, then prefixes it, and then postfixes it.  Those with "
    "operates grouped under the macro can be reused multiple times.");

QString macroEditorWindow::namingErrorDetail(const QString& name)
{
    return QStringLiteral("Macro name ") + name +
           QStringLiteral(" already exists.  Macro names need to be unique");
}

macroEditorWindow::macroEditorWindow(std::shared_ptr<MacroTable> table, QWidget* owner)
    : QWidget(owner, Qt::Window), macroTable(std::move(table))
{
    setObjectName(QStringLiteral("macroEditorWindow"));
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this,
                                Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowMaximizeButtonHint,
                                kDesignSize);
    setMinimumSize(kMinimumSize);
    createControls();
    WindowPlacement::centerOnMainScreen(this);
    Event_Opening();
}

macroEditorWindow::~macroEditorWindow() = default;

void macroEditorWindow::installInAnalysisWindow()
{
    RegexWindowFast::macroEditorWindowFactory = [](RegexWindowFast& analysis) -> QWidget* {
        return openFor(analysis);
    };
}

macroEditorWindow* macroEditorWindow::openFor(RegexWindowFast& analysis)
{
    // An ordinary window of its own, as the report editor is: a parent would keep it above the
    // analysis window. The analysis window closes it when it closes, or is destroyed.
    auto* editor = new macroEditorWindow(analysis.macroTable, nullptr);
    editor->parent = &analysis;
    guardedConnect(&analysis, &RegexWindowFast::macroTableLoaded, editor,
                   QStringLiteral("macroEditorWindow::macroTableLoaded"),
                   [editor] { editor->macroTableLoaded(); });
    return editor;
}

void macroEditorWindow::createControls()
{
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("macroEditorListBox"));
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mList->setContextMenuPolicy(Qt::CustomContextMenu);

    mHelp = new QTextEdit(this);
    mHelp->setObjectName(QStringLiteral("helpTextArea"));
    mHelp->setAcceptRichText(true);
    mHelp->setTabChangesFocus(true);
    mHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // White with black text in the dark appearance too.
    QPalette palette = mHelp->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    mHelp->setPalette(palette);
    hideSelectionWithoutFocus(mHelp, Qt::white, Qt::black);
    mHelp->setPlainText(kHelpText);

    mTreePane = new MacroTreeContainer(this);

    auto* layout = new AnchorLayout(this, kDesignSize);
    layout->place(mList, kListRect.x(), kListRect.y(), kListRect.width(), kListRect.height(),
                  AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockBottom);
    layout->place(mHelp, kHelpRect.x(), kHelpRect.y(), kHelpRect.width(), kHelpRect.height(),
                  AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom);
    layout->place(mTreePane, kTreePaneRect.x(), kTreePaneRect.y(), kTreePaneRect.width(),
                  kTreePaneRect.height(), AnchorLayout::kLeftTop);
    setTabOrder(mList, mHelp);

    guardedConnect(mList, &QWidget::customContextMenuRequested, this,
                   QStringLiteral("macroEditorWindow::macroEditorListBox_ConstructContextualMenu"),
                   [this](const QPoint& at) {
                       QMenu menu(this);
                       macroEditorListBox_ConstructContextualMenu(&menu);
                       if (QAction* chosen = menu.exec(mList->viewport()->mapToGlobal(at)))
                           macroEditorListBox_ContextualMenuItemSelected(chosen);
                   });
    guardedConnect(mList, &QListWidget::itemSelectionChanged, this,
                   QStringLiteral("macroEditorWindow::macroEditorListBox_SelectionChanged"),
                   [this] { macroEditorListBox_SelectionChanged(); });
}

void macroEditorWindow::registerCommandHandler(const ActionTreeNode::Ptr& handler)
{
    commandHandlers.append(handler);
}

void macroEditorWindow::Event_Opening()
{
    // Prototypes of its own, of every kind the analysis window knows: a loaded macro may hold any.
    const CommandHandlers handlers = CommandHandlers::standard(macroTable);
    for (const ActionTreeNode::Ptr& prototype : handlers.commandHandlers())
        registerCommandHandler(prototype);
    mList->clear();
    if (!macroTable)
        throw NilObjectException(QStringLiteral("The macro editor was opened without a macro table"));
    for (const std::shared_ptr<macroNode>& macro : macroTable->macros.values())
        if (macro)
            mList->addItem(macro->name);
}

void macroEditorWindow::Event_Closing()
{
    if (parent)
        parent->closeMacroEditorWindow();
}

void macroEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!mClosed) {
        mClosed = true;
        EventGuard::run(QStringLiteral("macroEditorWindow::Event_Closing"), [this] { Event_Closing(); });
    }
    event->accept();
}

int macroEditorWindow::selectedRow() const
{
    const QList<QListWidgetItem*> selected = mList->selectedItems();
    return selected.isEmpty() ? -1 : mList->row(selected.first());
}

void macroEditorWindow::selectRow(int row)
{
    if (QListWidgetItem* item = mList->item(row)) {
        mList->setCurrentItem(item);
        item->setSelected(true);
    }
}

QString macroEditorWindow::selectedMacroName() const
{
    const int row = selectedRow();
    return row < 0 ? QString() : mList->item(row)->text();
}

bool macroEditorWindow::hasSelectedMacro() const
{
    return selectedRow() >= 0 && macroTable && macroTable->macros.hasKey(selectedMacroName());
}

bool macroEditorWindow::macroEditorListBox_ConstructContextualMenu(QMenu* menu)
{
    if (!menu)
        throw NilObjectException(QStringLiteral("The macro list's menu is missing"));
    menu->addAction(kAddItem);
    menu->addAction(kEditItem);
    menu->addAction(kDeleteItem);
    return false;
}

bool macroEditorWindow::macroEditorListBox_ContextualMenuItemSelected(QAction* item)
{
    if (!item)
        throw NilObjectException(QStringLiteral("No menu item was chosen"));
    performListCommand(item->text());
    return false;
}

void macroEditorWindow::performListCommand(const QString& caption)
{
    if (sameText(caption, kAddItem))
        addMacro();
    else if (sameText(caption, kEditItem))
        renameMacro();
    else if (sameText(caption, kDeleteItem))
        deleteMacro();
}

void macroEditorWindow::showNamingError(const QString& name)
{
    ErrorMsgDialog dialog;
    dialog.setSummary(kNamingErrorSummary);
    dialog.setDetails({namingErrorDetail(name)});
    dialog.init(1);
    dialog.ShowModal();
}

void macroEditorWindow::addMacro()
{
    MacroNameWindow dialog{QString()};
    if (!dialog.ShowModal())
        return;
    const QString name = dialog.macroName;
    // Names compare without letter case, as the table's keys do.
    if (macroTable->macros.hasKey(name)) {
        showNamingError(name);
        return;
    }
    showBareRoot();
    mShownTree = generateActionTreeFromTreeView();
    macroTable->storeMacro(MacroTable::makeMacro(name, mShownTree));
    mList->addItem(name);
    selectRow(mList->count() - 1);
}

void macroEditorWindow::renameMacro()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString oldName = mList->item(row)->text();
    // The table may have changed behind the list; a name it no longer holds is not renamed.
    if (!macroTable->macros.hasKey(oldName))
        return;
    MacroNameWindow dialog(oldName);
    if (!dialog.ShowModal())
        return;
    const QString newName = dialog.macroName;
    if (macroTable->macros.hasKey(newName)) {
        showNamingError(newName);
        return;
    }
    // One step under the table's lock: a reader sees the macro under one name or the other.
    const bool renamed = macroTable->macros.update([&](MacroTable::Dictionary::Unlocked& entries) {
        const std::shared_ptr<macroNode> macro = entries.value(oldName);
        if (!macro)
            return false;
        entries.remove(oldName);
        entries.setValue(newName, MacroTable::makeMacro(newName, macro->node));
        return true;
    });
    if (!renamed)
        return;
    // The row may have gone while the dialog was open.
    if (QListWidgetItem* item = mList->item(row); item && item->text() == oldName)
        item->setText(newName);
}

void macroEditorWindow::deleteMacro()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QString name = mList->item(row)->text();
    macroTable->macros.remove(name);
    mTreePane->regexActionDetailsTreeView()->RemoveAllNodes();
    {
        // No other row takes the selection: a later tree command must not write into another macro.
        const QSignalBlocker quiet(mList);
        delete mList->takeItem(row);
        mList->clearSelection();
        mList->setCurrentItem(nullptr);
    }
}

void macroEditorWindow::macroEditorListBox_SelectionChanged()
{
    if (selectedRow() < 0 || !macroTable)
        return;
    const std::shared_ptr<macroNode> macro = macroTable->macros.value(selectedMacroName());
    if (!macro)
        return;
    showMacroTree(macro->node);
}

void macroEditorWindow::showMacroTree(const ActionTreeNode::Ptr& tree)
{
    TreeViewViewDropTracking* view = mTreePane->regexActionDetailsTreeView();
    // Emptied first: a tree that does not convert leaves nothing shown, so no command can write the
    // tree shown before into this macro.
    view->RemoveAllNodes();
    mShownTree = tree;
    TreeViewNode* shown =
        tree ? populateMappingTreeViewTree(*tree) : new TreeViewNode(MappingMenuBuilder::kRootText);
    view->InsertNode(0, shown);
    view->ExpandAll(true);
}

void macroEditorWindow::showBareRoot()
{
    TreeViewViewDropTracking* view = mTreePane->regexActionDetailsTreeView();
    view->RemoveAllNodes();
    view->InsertNode(0, new TreeViewNode(MappingMenuBuilder::kRootText));
    view->ExpandAll(true);
}

void macroEditorWindow::macroTableLoaded()
{
    if (selectedRow() < 0 || !macroTable)
        return;
    const std::shared_ptr<macroNode> macro = macroTable->macros.value(selectedMacroName());
    if (macro && macro->node != mShownTree)
        showMacroTree(macro->node);
}

void macroEditorWindow::storeSelectedMacroTree()
{
    if (selectedRow() < 0 || !macroTable)
        return;
    const QString name = selectedMacroName();
    const std::shared_ptr<macroNode> macro = macroTable->macros.value(name);
    if (!macro)
        return;
    // A new entry rather than a change to the stored one: a reader holding the old tree keeps it whole.
    mShownTree = generateActionTreeFromTreeView();
    macroTable->storeMacro(MacroTable::makeMacro(macro->name, mShownTree));
}

ActionTreeNode::Ptr macroEditorWindow::generateActionTreeFromTreeView()
{
    const TreeViewNode* root = mTreePane->regexActionDetailsTreeView()->RootNode(0);
    if (!root)
        return std::make_shared<MappingActionTreeNode>(kEmptyTreeName);
    std::shared_ptr<ViewNode> view = TreeViewItems::toViewNode(*root);
    TreeViewItems::copyArgumentRecords(*view);
    // An item no prototype claims is kept as a group with its children, never dropped.
    return MappingTreeConverter::fromView(*view, commandHandlers);
}

ActionTreeNode::Ptr macroEditorWindow::populateMappingActionTree(const TreeViewNode& item)
{
    std::shared_ptr<ViewNode> view = TreeViewItems::toViewNode(item);
    TreeViewItems::copyArgumentRecords(*view);
    return convertItem(*view, commandHandlers);
}

TreeViewNode* macroEditorWindow::populateMappingTreeViewTree(const ActionTreeNode& node)
{
    std::shared_ptr<ViewNode> view = MappingTreeConverter::toView(node, commandHandlers);
    TreeViewItems::copyArgumentRecords(*view);
    leaveColourItemsUncoloured(*view);
    return TreeViewItems::toItem(*view);
}
