#pragma once

#include "actions/ArgumentActionTreeNode.h"

#include <memory>

class MacroTable;

// Runs a named macro (amount) of the window's macro table on the span's text: the macro's tree in
// pre-order, each node executing its own command on what the one before produced. Only the
// window's prototype holds the table; the nodes of a mapping tree only record commands.
class MacroActionTreeNode : public ArgumentActionKind<MacroActionTreeNode>
{
public:
    static inline const QString kRootName = QStringLiteral("Mappings");

    MacroActionTreeNode() : ArgumentActionKind(QStringLiteral("macro")) {}
    explicit MacroActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("macro"), nodeName)
    {
    }
    explicit MacroActionTreeNode(std::shared_ptr<MacroTable> table)
        : ArgumentActionKind(QStringLiteral("macro")), macroTable(std::move(table))
    {
    }

    // The result of the macro's last node goes to output; a macro without nodes hands value on.
    // MacroNotFoundException for a name the table lacks; a node of the macro that answers false or
    // fails raises MacroProcessingErrorException "Macro <name>::<its arguments> the macros sub action
    // failed with <message>". NilObjectException on a node without a table. CancelledException, as it
    // is, when the run's Cancel stops a node of the macro.
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
    // What the macro does is known only to the table.
    int variableUse() const override { return ReadsVariables | WritesVariables; }

    // The variable use of a mapping tree, each macro node answering for the nodes of the macro it
    // names in table (none when the table lacks it).
    static int variableUseOfTree(const ActionTreeNode& root, const MacroTable* table);

    std::shared_ptr<MacroTable> macroTable;

    struct Program;
};
