#pragma once

#include "analysis/mapping/MappingDropRules.h"
#include "dialogs/ArgumentDialogTable.h"

#include <QString>
#include <functional>

class TreeViewNode;
class TreeViewViewDropTracking;
class VariableTable;

// What the commands of an action tree need of the window around it.
class MappingEditHost
{
public:
    virtual ~MappingEditHost() = default;

    // The macros and the pattern text the dialogs offer.
    virtual ArgumentDialogContext dialogContext() const = 0;
    // The variables whose names a new variable-assignment record is checked against.
    virtual VariableTable* variableTable() const = 0;
    // The commit hook, run once after every command or drop that really changed the tree; undone
    // is true for Undo, whose state is already the history's last.
    virtual void mappingTreeChanged(bool undone) = 0;
    // Puts the tree back one recorded change.
    virtual void undoMappingTree() = 0;
    // Lets go of what the nodes of a subtree that is about to be deleted own outside the tree.
    virtual void forgetVariablesOf(TreeViewNode& node) = 0;
};

// The commands of an action tree's contextual menu and its drops, the same for the mapping tree
// and the macro tree: add a node of a kind of the action table, edit the selected node through
// its kind's dialog, delete it, undo, and insert a dragged node's copy. Every dialog works on a
// copy of the node's record, and only a confirmed dialog puts that copy into the node, so Cancel
// changes nothing. A command calls the host's commit hook only when the tree really changed.
class MappingTreeCommands
{
public:
    struct Rules
    {
        // Whether "Delete" takes a top-level node (the macro tree's root may go; the mapping's not).
        bool topLevelDeletable = false;
        // Where a dropped copy goes.
        std::function<MappingDropRules::Outcome(const QString& dragged, const QString& target,
                                                bool targetHasParent)>
            dropOutcome = MappingDropRules::outcome;
    };

    MappingTreeCommands(TreeViewViewDropTracking& tree, MappingEditHost& host, Rules rules);
    MappingTreeCommands(TreeViewViewDropTracking& tree, MappingEditHost& host)
        : MappingTreeCommands(tree, host, Rules{})
    {
    }

    // Carries out the menu item of that caption (letter case ignored): "Edit", "Delete", "Undo", or
    // the caption of a kind (any caption beginning with "$" adds a capture group). True when the
    // tree changed; an unknown caption does nothing.
    bool perform(const QString& caption);

    // The single commands, without the commit hook (perform adds it).
    bool addNode(const ArgumentDialogKind& kind, const QString& caption);
    bool editSelected();
    bool deleteSelected();

    // A drop onto target (none: onto no node) of the tree's node in flight: its copy, with every
    // node below it and records of their own, goes where the rules say. The node in flight is
    // let go whatever the outcome. True (after the commit hook) when a copy went in.
    bool drop(TreeViewNode* target);

private:
    bool editRecord(const ArgumentDialogKind& kind, TreeViewNode& node);
    bool editCaptureGroup(TreeViewNode& node);
    bool editColour(const ArgumentDialogKind& kind, TreeViewNode& node);
    std::shared_ptr<OperationDescriptor> newRecordFor(const ArgumentDialogKind& kind) const;
    // The selected node again after a dialog, when it is still the one the command began on.
    TreeViewNode* stillSelected(const TreeViewNode* node) const;

    TreeViewViewDropTracking& mTree;
    MappingEditHost& mHost;
    Rules mRules;
};
