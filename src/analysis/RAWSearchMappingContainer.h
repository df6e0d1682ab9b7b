#pragma once

#include "analysis/mapping/MappingTreeCommands.h"

#include <QWidget>
#include <memory>

struct DragItem;
class QAction;
class QMenu;
class RegexWindowFast;
class TreeViewNode;
class TreeViewViewDropTracking;
class VariableTable;

// The pane of the selected search's mapping tree. The tree is changed only through its contextual
// menu and by dragging a node onto another; a command that says it changed the tree, and a drop
// that added a copy, mark the search pending on the Apply button and go into the window's undo
// history (not Undo).
class RAWSearchMappingContainer : public QWidget, private MappingEditHost
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{386, 244};
    static inline const QString kTooltip =
        QStringLiteral("Add mapping actions for match expressions given in the regex search.");
    static inline const QString kTreeTooltip = QStringLiteral("Right click for contextual menus");
    static inline const QString kTreeFontName = QStringLiteral("Consolas");
    static constexpr int kNodeHeight = 18;

    explicit RAWSearchMappingContainer(QWidget* parent = nullptr);
    ~RAWSearchMappingContainer() override;

    TreeViewViewDropTracking* regexActionDetailsTreeView() const { return mTree; }
    void setVariableTable(VariableTable* table) { varTable = table; }

    // The tree's handlers, callable directly.
    void regexActionDetailsTreeView_Opening();
    bool regexActionDetailsTreeView_ConstructContextualMenu(QMenu* menu);
    bool regexActionDetailsTreeView_ContextualMenuItemSelected(QAction* item);
    bool regexActionDetailsTreeView_MouseDown() { return true; }
    void regexActionDetailsTreeView_BeginDragNode(TreeViewNode* node, int row, DragItem* item);
    void regexActionDetailsTreeView_DropObject(TreeViewNode* target, DragItem* item);

    // Removes from the window's variables those that the variable-assignment nodes of the subtree
    // assign (only variables made by mappings go), and refills an open Data Table window.
    void deleteVar(TreeViewNode* node);

    // The window's variables, handed to new variable-assignment records. Not owned: the analysis
    // window's table, which outlives the pane.
    VariableTable* varTable = nullptr;

private:
    // The window the pane sits in; NilObjectException when it sits in none.
    RegexWindowFast& analysisWindow() const;

    ArgumentDialogContext dialogContext() const override;
    VariableTable* variableTable() const override { return varTable; }
    void mappingTreeChanged(bool undone) override;
    void undoMappingTree() override;
    void forgetVariablesOf(TreeViewNode& node) override { deleteVar(&node); }

    TreeViewViewDropTracking* mTree;
    std::unique_ptr<MappingTreeCommands> mCommands;
};
