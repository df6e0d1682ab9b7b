#pragma once

#include "model/ActionTreeNode.h"

#include <memory>

class MacroTable;

// The ordered action prototypes of one analysis window: recorded commands are executed through
// them, and mapping-tree items and saved records are turned into actions through them. Every
// reader asks them from first to last and takes the first that answers; the order is the
// registry's slot order, fixed when the window opens and never changed afterwards.
class CommandHandlers
{
public:
    // One prototype of each of the thirty action kinds, in slot order; the macro prototype looks
    // macros up in the window's macroTable.
    static CommandHandlers standard(const std::shared_ptr<MacroTable>& macroTable = nullptr);

    // Appends a prototype after the last one; no check for a duplicate or a missing one.
    void registerCommandHandler(const ActionTreeNode::Ptr& handler) { mHandlers.append(handler); }
    const ActionTreeNode::List& commandHandlers() const { return mHandlers; }

private:
    ActionTreeNode::List mHandlers;
};
