#pragma once

#include "analysis/RegexWindowFast.h"
#include "analysis/mapping/MappingTestSupport.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "macroeditor/MacroTreeContainer.h"
#include "macroeditor/macroEditorWindow.h"
#include "model/ActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "vars/MacroTable.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <memory>

// The menu item of that caption, in the menu or one of its submenus.
inline QAction* findItem(QMenu& menu, const QString& caption)
{
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && action->text() == caption)
            return action;
        if (action->menu())
            if (QAction* inner = findItem(*action->menu(), caption))
                return inner;
    }
    return nullptr;
}

// A menu as lines: "-" for a separator, "Caption" for an item, "Caption > a, b" for a submenu.
inline QStringList menuLines(QMenu& menu)
{
    QStringList lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.append(QStringLiteral("-"));
        } else if (action->menu()) {
            QStringList items;
            for (QAction* item : action->menu()->actions())
                items.append(item->text());
            lines.append(action->text() + QStringLiteral(" > ") + items.join(QStringLiteral(", ")));
        } else {
            lines.append(action->text());
        }
    }
    return lines;
}

// An action tree as lines: depth dots, then name | type | argument text.
inline QStringList actionLines(const ActionTreeNode& node, int depth = 0)
{
    QStringList lines{QString(depth, u'.') + node.getName() + QStringLiteral(" | ") + node.getType() +
                      QStringLiteral(" | ") + node.getValueAsString()};
    for (const auto& child : node.getSubNodes())
        if (child)
            lines.append(actionLines(*child, depth + 1));
    return lines;
}

// An analysis window with the macro editor installed and open on its table; error dialogs are
// recorded as summary and detail lines, the other dialogs answered from the queue.
class MacroEditorTest : public ::testing::Test
{
protected:
    struct ShownError
    {
        QString summary;
        QStringList details;
    };

    void SetUp() override
    {
        modal->onShowModal = [this](QWidget* shown) {
            if (auto* dialog = qobject_cast<ErrorMsgDialog*>(shown))
                errors.push_back({dialog->errorSummary(), dialog->details()});
        };
        macroEditorWindow::installInAnalysisWindow();
        analysis = std::make_unique<RegexWindowFast>();
        analysis->show();
        ASSERT_TRUE(analysis->_VariablesMacroEditor_Action(1));
        editor = qobject_cast<macroEditorWindow*>(analysis->openMacroEditorWindow.data());
        ASSERT_TRUE(editor);
    }
    void TearDown() override
    {
        TreeViewViewDropTracking::setDragRunner({});
        analysis.reset();
        RegexWindowFast::macroEditorWindowFactory = {};
    }

    QListWidget* list() const { return editor->macroEditorListBox(); }
    TreeViewViewDropTracking* tree() const
    {
        return editor->macroTreeContainerInst()->regexActionDetailsTreeView();
    }
    TreeViewNode* root() const { return tree()->RootNode(0); }
    MacroTable& table() const { return *analysis->macroTable; }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out.append(list()->item(i)->text());
        return out;
    }
    int selectedRow() const
    {
        const QList<QListWidgetItem*> selected = list()->selectedItems();
        return selected.isEmpty() ? -1 : list()->row(selected.first());
    }
    void selectMacro(const QString& name)
    {
        const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list()->setCurrentItem(found.first());
    }
    // The list's Add with the name typed into the name dialog.
    void addMacro(const QString& name)
    {
        modal->modalAnswers.push_back(answer({{"macroNameTextField", name}}));
        editor->performListCommand(QStringLiteral("Add"));
    }
    QStringList shownTree() const
    {
        QStringList out;
        for (TreeViewNode* node : tree()->allNodes())
            out.append(QString(node->Depth(), u'.') + node->Text());
        return out;
    }
    // The stored action tree of a macro as lines; empty when the table lacks it.
    QStringList stored(const QString& name) const
    {
        const std::shared_ptr<macroNode> macro = table().macros.value(name);
        return macro && macro->node ? actionLines(*macro->node) : QStringList();
    }
    QStringList menuOf(TreeViewNode* node)
    {
        tree()->SelectNode(node);
        QMenu menu;
        tree()->buildContextualMenu(menu, {});
        return menuLines(menu);
    }
    // Chooses the item of that caption from the tree's menu for node, as the user would.
    void choose(TreeViewNode* node, const QString& caption)
    {
        tree()->SelectNode(node);
        QMenu menu;
        tree()->buildContextualMenu(menu, {});
        QAction* item = findItem(menu, caption);
        ASSERT_TRUE(item) << caption.toStdString();
        tree()->chooseContextualMenuItem(item);
    }
    // Drags node and drops it on target (none: lets the drag end nowhere).
    void drag(TreeViewNode* node, TreeViewNode* target)
    {
        TreeViewViewDropTracking::setDragRunner(
            [target](TreeViewViewDropTracking& view, const QString& text) {
                if (target)
                    view.dropObject(target, text);
            });
        tree()->beginDragNode(node);
    }
    // The editor closed and opened again, as the user does to see the table as it is now.
    void reopenEditor()
    {
        editor->close();
        ASSERT_TRUE(analysis->_VariablesMacroEditor_Action(1));
        editor = qobject_cast<macroEditorWindow*>(analysis->openMacroEditorWindow.data());
        ASSERT_TRUE(editor);
    }
    // Puts a macro into the table as a load would (the tree built through the window's prototypes),
    // opens the editor again to list it and selects it.
    void storeAndSelect(const QString& name, const ViewNode& rootItem)
    {
        table().storeMacro(
            MacroTable::makeMacro(name, MappingTreeConverter::fromView(rootItem, analysis->commandHandlers)));
        reopenEditor();
        selectMacro(name);
    }

    ScopedModalService modal;
    std::unique_ptr<RegexWindowFast> analysis;
    QPointer<macroEditorWindow> editor;
    std::vector<ShownError> errors;
};

// A view item with a record of these fields (amount, inputBase, outputBase, width).
inline std::shared_ptr<ViewNode> item(const QString& text, const QString& amount = {},
                                      const QString& input = {}, const QString& output = {},
                                      qint64 width = -1)
{
    auto node = std::make_shared<ViewNode>(text);
    auto record = std::make_shared<OperationDescriptor>();
    record->amount = amount;
    record->inputBase = input;
    record->outputBase = output;
    record->truncationSize = width;
    node->itemData = QVariant::fromValue(record);
    return node;
}
inline std::shared_ptr<ViewNode> bare(const QString& text)
{
    return std::make_shared<ViewNode>(text);
}
