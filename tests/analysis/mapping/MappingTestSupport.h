/*
 * Drives the mapping tree's edit commands in tests without a real window or user. The fixture
 * builds a small tree and gives a recording host a pattern, a macro table and a variable table;
 * the commands work on that tree and report to that host. A test first queues an answer on the
 * modal double and then runs a command, and the queued function fills in and closes the dialog the
 * command opens. Results are read from the tree and from the host's counters.
 */
#pragma once

#include "analysis/mapping/MappingNodeData.h"
#include "analysis/mapping/MappingTreeCommands.h"
#include "platform/widgets/TestModalService.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <Qsci/qsciscintilla.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

// The window side of the commands, recorded.
class FakeHost : public MappingEditHost
{
public:
    ArgumentDialogContext dialogContext() const override { return context; }
    VariableTable* variableTable() const override { return variables; }
    // Undo is counted apart from other changes, so a test can tell which of the two a command
    // reported.
    void mappingTreeChanged(bool undone) override { (undone ? undoneCommits : commits)++; }
    void undoMappingTree() override
    {
        if (onUndo)
            onUndo();
    }
    // Keeps the text as it is at the call, so tests can compare it after the node has left the
    // tree.
    void forgetVariablesOf(TreeViewNode& node) override { forgotten.append(node.Text()); }

    ArgumentDialogContext context;
    VariableTable* variables = nullptr;
    std::function<void()> onUndo;
    int commits = 0;
    int undoneCommits = 0;
    QStringList forgotten;
};

using Fields = std::vector<std::pair<const char*, QString>>;

// An answer for the modal double: types the values into the named fields of whatever dialog is
// shown (texts, combo boxes, areas, the code editor), keeps what the first field showed when it
// opened, then presses OK or Cancel.
inline std::function<void(QWidget*)> answer(Fields fields, bool ok = true, QString* firstShown = nullptr)
{
    // The fields are moved into the closure because it runs later, when the dialog opens.
    // firstShown is a plain pointer, so its target must still exist then.
    return [fields = std::move(fields), ok, firstShown](QWidget* window) {
        bool first = true;
        for (const auto& [name, value] : fields) {
            QWidget* field = window->findChild<QWidget*>(QString::fromLatin1(name));
            // A failed ASSERT leaves only this function: no button is pressed and the calling test
            // goes on.
            ASSERT_TRUE(field) << name;
            QString shown;
            if (auto* line = qobject_cast<QLineEdit*>(field)) {
                shown = line->text();
                line->setText(value);
            } else if (auto* box = qobject_cast<QComboBox*>(field)) {
                shown = box->currentText();
                // On a box that is not editable, setCurrentText picks the matching entry and does
                // nothing if there is none.
                if (box->isEditable())
                    box->setEditText(value);
                else
                    box->setCurrentText(value);
            } else if (auto* area = qobject_cast<QPlainTextEdit*>(field)) {
                shown = area->toPlainText();
                area->setPlainText(value);
            } else if (auto* code = qobject_cast<QsciScintilla*>(field)) {
                shown = code->text();
                code->setText(value);
            } else {
                FAIL() << name << " is no field";
            }
            if (first && firstShown)
                *firstShown = shown;
            first = false;
        }
        auto* button =
            window->findChild<QPushButton*>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton"));
        ASSERT_TRUE(button);
        button->click();
    };
}

// Mappings / $1 - (\d+), with the group selected; dialogs answered by the double.
class MappingTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.context.macroTable = macros;
        host.context.patternText = QStringLiteral("(\\d+)-(\\w+)");
        host.variables = &variables;
        // A plain copy of a QVariant holding a shared_ptr would share the record; tests expect
        // copied nodes to have their own.
        tree.setItemDataCopier(MappingNodeData::copyItemData);
        root = new TreeViewNode(QStringLiteral("Mappings"));
        tree.AppendNode(root);
        group = new TreeViewNode(QStringLiteral("$1 - (\\d+)"));
        root->AppendNode(group);
        tree.SelectNode(group);
    }

    TreeViewNode* add(TreeViewNode* parent, const QString& text,
                      std::shared_ptr<OperationDescriptor> record = nullptr)
    {
        auto* node = new TreeViewNode(text);
        if (record)
            node->setItemData(QVariant::fromValue(record));
        parent->AppendNode(node);
        return node;
    }
    QStringList shape() const { return MappingNodeData::describe(tree); }

    ScopedModalService modal;
    std::shared_ptr<MacroTable> macros = std::make_shared<MacroTable>();
    VariableTable variables;
    FakeHost host;
    TreeViewViewDropTracking tree;
    // Declared after tree and host, so both exist when it is built and outlive it.
    MappingTreeCommands commands{tree, host};
    TreeViewNode* root = nullptr;
    TreeViewNode* group = nullptr;
};

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
