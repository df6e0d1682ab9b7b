#pragma once

#include "model/ActionTreeNode.h"
#include "model/SimpleActionNode.h"
#include "vars/MacroTable.h"
#include "vars/MacroTableState.h"

#include <memory>

// The macro table's saved form: every macro's tree as SimpleActionNode records and back, through
// the prototypes of the window that loads them.
class MacroTableConverter
{
public:
    // One entry per macro in the table's order, under the macro's own name (not its key).
    static std::shared_ptr<MacroTableState> generateMacroState(const MacroTable& table);
    // Adds the saved macros to the table, each under its saved name, replacing one of that name and
    // keeping the others. No state, or no list, changes nothing. A saved macro without a tree
    // raises NilObjectException; the macros stored before it stay.
    static void populateMacroState(MacroTable& table, const std::shared_ptr<MacroTableState>& state,
                                   const ActionTreeNode::List& prototypes);
    static std::shared_ptr<SimpleActionNode> populateSimpleActionTree(const ActionTreeNode& node);
    static ActionTreeNode::Ptr populateActionDetailsFromSimpleActions(const SimpleActionNode& saved,
                                                                      const ActionTreeNode::List& prototypes);

    // Registers SimpleActionNode, macroSimpleNode and MacroTableState with the reflection registry,
    // once.
    static void registerRecords();
};
