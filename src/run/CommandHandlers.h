#pragma once

#include "model/ActionTreeNode.h"

// The ordered action prototypes of one analysis window: recorded commands are executed through
// them, and mapping-tree items and saved records are turned into actions through them. Every
// reader asks them from first to last and takes the first that answers; the order is the
// registry's slot order, fixed when the window opens and never changed afterwards.
class CommandHandlers
{
public:
    // One prototype of every action kind the registry knows, in slot order.
    static CommandHandlers standard();

    // Appends a prototype after the last one; no check for a duplicate or a missing one.
    void registerCommandHandler(const ActionTreeNode::Ptr& handler) { mHandlers.append(handler); }
    const ActionTreeNode::List& commandHandlers() const { return mHandlers; }

private:
    ActionTreeNode::List mHandlers;
};
