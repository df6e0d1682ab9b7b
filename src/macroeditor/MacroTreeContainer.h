#pragma once

#include "analysis/mapping/MappingTreeCommands.h"

#include <QWidget>
#include <memory>

struct DragItem;
class QAction;
class QMenu;
class TreeViewNode;
class TreeViewViewDropTracking;
class VariableTable;
class macroEditorWindow;

// The pane of the "Macro Editor" that shows the selected macro's action tree under its root
// "Mappings". The tree changes only through its contextual menu and by dragging one of its nodes
// onto another. Every choice in the menu ends by writing the whole tree into the macro selected in
// the editor's list; a drop changes the tree only, and the macro takes it at the next choice. With
// no macro selected both change the tree only, and no macro takes them. "Delete" on the root removes
// it too: the view is then empty and the macro holds the tree of no root, named "Empty".
class MacroTreeContainer : public QWidget, private MappingEditHost
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{388, 309};
    static inline const QString kTreeTooltip = QStringLiteral("Right click for contextual menus");
    static inline const QString kTreeFontName = QStringLiteral("Consolas");
    static constexpr int kNodeHeight = 18;

    explicit MacroTreeContainer(QWidget* parent = nullptr);
    ~MacroTreeContainer() override;

    TreeViewViewDropTracking* regexActionDetailsTreeView() const { return mTree; }

    // The tree's handlers, callable directly.
    void regexActionDetailsTreeView_Opening();
    bool regexActionDetailsTreeView_ConstructContextualMenu(QMenu* menu);
    bool regexActionDetailsTreeView_ContextualMenuItemSelected(QAction* item);
    bool regexActionDetailsTreeView_MouseDown() { return true; }
    void regexActionDetailsTreeView_BeginDragNode(TreeViewNode* node, int row, DragItem* item);
    void regexActionDetailsTreeView_DropObject(TreeViewNode* target, DragItem* item);

    // Carries out a menu caption on the selected node, then writes the tree into the selected
    // macro; true when the command changed the tree.
    bool perform(const QString& caption);

private:
    // The editor the pane sits in, or none (a pane on its own stores nothing).
    macroEditorWindow* editor() const;
    // Whether "Edit" on the node would open a dialog on a record the node does not carry.
    static bool lacksItsRecord(const TreeViewNode& node);
    // Whether the selected node's menu offers that caption.
    static bool offers(const TreeViewNode& selected, const QString& caption);

    ArgumentDialogContext dialogContext() const override;
    VariableTable* variableTable() const override;
    void mappingTreeChanged(bool undone) override;
    void undoMappingTree() override {}
    void forgetVariablesOf(TreeViewNode& node) override;

    TreeViewViewDropTracking* mTree;
    std::unique_ptr<MappingTreeCommands> mCommands;
};
