#pragma once

#include "model/ActionTreeNode.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class MacroTable;
class MacroTreeContainer;
class QAction;
class QListWidget;
class QMenu;
class QTextEdit;
class RegexWindowFast;
class TreeViewNode;

// The "Macro Editor" of one analysis window: the names of the window's macros on the left, the
// selected macro's action tree on the right, a help text below. It edits the analysis window's own
// MacroTable in place: the list's menu adds, renames and deletes macros, and each choice in the
// tree's menu stores the tree as shown, drops made since the last choice included, into the
// selected macro before the command ends.
class macroEditorWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Macro Editor");
    static constexpr QSize kDesignSize{600, 488};
    static constexpr QSize kMinimumSize{64, 64};
    static inline const QString kAddItem = QStringLiteral("Add");
    static inline const QString kEditItem = QStringLiteral("Edit");
    static inline const QString kDeleteItem = QStringLiteral("Delete");
    static inline const QString kNamingErrorSummary = QStringLiteral("Macro naming error");
    static inline const QString kEmptyTreeName = QStringLiteral("Empty");
    static const QString kHelpText;

    // The detail line of the naming error for a name already in use.
    static QString namingErrorDetail(const QString& name);

    // Stores the table, then builds the window and opens it (prototypes, list of names). owner is
    // the Qt parent the window goes with; parent, the analysis window told of the closing, is set
    // by the creator.
    explicit macroEditorWindow(std::shared_ptr<MacroTable> table, QWidget* owner = nullptr);
    ~macroEditorWindow() override;

    // Makes "Variables > Macro Editor" of every analysis window open one editor on its table.
    static void installInAnalysisWindow();
    // The editor of an analysis window, with parent set and the window's loads followed.
    static macroEditorWindow* openFor(RegexWindowFast& analysis);

    QListWidget* macroEditorListBox() const { return mList; }
    QTextEdit* helpTextArea() const { return mHelp; }
    MacroTreeContainer* macroTreeContainerInst() const { return mTreePane; }

    // The list's menu and its commands, callable directly.
    bool macroEditorListBox_ConstructContextualMenu(QMenu* menu);
    bool macroEditorListBox_ContextualMenuItemSelected(QAction* item);
    // Carries out "Add", "Edit" or "Delete" (letter case ignored); any other text does nothing.
    void performListCommand(const QString& caption);
    void macroEditorListBox_SelectionChanged();

    void Event_Opening();
    void Event_Closing();
    // After a load into the table: the list keeps the names it has, and the selected macro's tree
    // is shown again when the load replaced it, so the next command does not write the tree shown
    // before over the loaded one.
    void macroTableLoaded();

    // The selected row's name, or none.
    QString selectedMacroName() const;
    bool hasSelectedMacro() const;
    // Stores the tree as shown as the selected macro's action tree; nothing without one.
    void storeSelectedMacroTree();

    // The conversions between the tree view and action trees, through commandHandlers. Each tree
    // they build has argument records of its own, so the view and the table never share one.
    ActionTreeNode::Ptr generateActionTreeFromTreeView();
    ActionTreeNode::Ptr populateMappingActionTree(const TreeViewNode& item);
    TreeViewNode* populateMappingTreeViewTree(const ActionTreeNode& node);
    void registerCommandHandler(const ActionTreeNode::Ptr& handler);

    // The prototypes of all thirty kinds, as the analysis window's, so a loaded macro keeps every
    // node and its record; the menus offer the macro's own kinds.
    ActionTreeNode::List commandHandlers;
    std::shared_ptr<MacroTable> macroTable;
    QPointer<RegexWindowFast> parent;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void addMacro();
    void renameMacro();
    void deleteMacro();
    void showNamingError(const QString& name);
    void showMacroTree(const ActionTreeNode::Ptr& tree);
    void showBareRoot();
    int selectedRow() const;
    void selectRow(int row);

    // The selected macro's tree as last shown or stored, to tell whether the table holds another.
    ActionTreeNode::Ptr mShownTree;
    QListWidget* mList = nullptr;
    QTextEdit* mHelp = nullptr;
    MacroTreeContainer* mTreePane = nullptr;
    bool mClosed = false;
};
