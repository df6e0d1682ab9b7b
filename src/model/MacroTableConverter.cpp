/*
 * Turns a macro table into a state that can be saved and reads such a state back into a table. The
 * conversion of each macro's tree is handed to MappingTreeConverter, so macros and mapping trees
 * share one record format; the code here adds the loop over the macros and their names. Loading
 * needs prototypes to rebuild the action nodes, saving does not.
 */
#include "model/MacroTableConverter.h"

#include "model/MappingTreeConverter.h"
#include "platform/Exceptions.h"

std::shared_ptr<MacroTableState> MacroTableConverter::generateMacroState(const MacroTable& table)
{
    auto state = std::make_shared<MacroTableState>();
    for (const std::shared_ptr<macroNode>& macro : table.macros.values()) {
        if (!macro)
            continue;
        auto saved = std::make_shared<macroSimpleNode>();
        // A macro without a tree still gets an entry with its name; the entry's node then stays
        // null.
        if (macro->node)
            saved->node = populateSimpleActionTree(*macro->node);
        saved->name = macro->name;
        state->macros.append(saved);
    }
    return state;
}

void MacroTableConverter::populateMacroState(MacroTable& table, const std::shared_ptr<MacroTableState>& state,
                                             const ActionTreeNode::List& prototypes)
{
    if (!state)
        return;
    for (const std::shared_ptr<macroSimpleNode>& saved : state->macros) {
        // Must come before saved->node is dereferenced below. The message shows a null entry as
        // "(missing)" and a macro without a tree by its name.
        if (!saved || !saved->node)
            throw NilObjectException(QStringLiteral("The saved macro %1 has no action tree")
                                         .arg(saved ? saved->name : QStringLiteral("(missing)")));
        table.storeMacro(MacroTable::makeMacro(
            saved->name, populateActionDetailsFromSimpleActions(*saved->node, prototypes)));
    }
}

std::shared_ptr<SimpleActionNode> MacroTableConverter::populateSimpleActionTree(const ActionTreeNode& node)
{
    return MappingTreeConverter::toSaved(node);
}

ActionTreeNode::Ptr
MacroTableConverter::populateActionDetailsFromSimpleActions(const SimpleActionNode& saved,
                                                            const ActionTreeNode::List& prototypes)
{
    // No UnknownRecords is passed, so a record of an unknown kind inside a macro is kept as a node
    // but not reported from here.
    return MappingTreeConverter::fromSaved(saved, prototypes);
}

void MacroTableConverter::registerRecords()
{
    // The initialiser of a function-local static runs once, even when several threads call at the
    // same time, so repeated calls do not register the types again.
    static const bool registered = [] {
        Reflection::ClassBuilder<SimpleActionNode>(QStringLiteral("SimpleActionNode"))
            .property(QStringLiteral("name"), &SimpleActionNode::name)
            .property(QStringLiteral("subNodes"), &SimpleActionNode::subNodes)
            .property(QStringLiteral("type"), &SimpleActionNode::type)
            .property(QStringLiteral("value"), &SimpleActionNode::value)
            .commit();
        Reflection::ClassBuilder<macroSimpleNode>(QStringLiteral("macroSimpleNode"))
            .property(QStringLiteral("name"), &macroSimpleNode::name)
            .property(QStringLiteral("node"), &macroSimpleNode::node)
            .commit();
        Reflection::ClassBuilder<MacroTableState>(QStringLiteral("MacroTableState"))
            .property(QStringLiteral("macros"), &MacroTableState::macros)
            .commit();
        return true;
    }();
    Q_UNUSED(registered);
}
