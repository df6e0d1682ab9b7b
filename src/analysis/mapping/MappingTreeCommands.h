#pragma once

#include "analysis/mapping/MappingDropRules.h"
#include "dialogs/ArgumentDialogTable.h"
#include "platform/widgets/TreeViewViewDropTracking.h"

#include <QString>
#include <functional>

class TreeViewNode;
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
    // The commit hook, run once after a command or drop that changed the tree (as the commands'
    // rules say); undone is true for Undo, whose state is already the history's last.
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
// changes nothing. A drop calls the host's commit hook when it changed the tree, a menu command as
// the rules say.
class MappingTreeCommands
{
public:
    // What "Delete" does to a top-level node.
    enum class TopLevelDelete {
        Refused, // nothing (the mapping tree's root stays)
        Removed  // the node goes with everything below it (the macro tree's root)
    };

    // When a menu command calls the commit hook.
    enum class Commit {
        // When the tree differs from what it was before the command.
        OnRealChange,
        // When the command says it changed the tree, whether it did or not: every Undo and Delete
        // that ran, an add that added, a confirmed Edit and every Edit of a colour. An Edit of a
        // capture group and a quiet add never do, although they change the tree.
        OnChangedFlag
    };

    struct Rules
    {
        TopLevelDelete topLevelDelete = TopLevelDelete::Refused;
        // Where a dropped copy goes.
        std::function<MappingDropRules::Outcome(const QString& dragged, const QString& target,
                                                bool targetHasParent)>
            dropOutcome = MappingDropRules::outcome;
        Commit commit = Commit::OnRealChange;
        // How much of the dragged node's subtree its copy takes.
        TreeViewViewDropTracking::CloneDepth dropCopy = TreeViewViewDropTracking::CloneDepth::WholeSubtree;
        // Finishes the copy before it goes in; none: the copy stays as made, text colours included.
        std::function<void(TreeViewNode& copy)> finishCopy = {};
    };

    MappingTreeCommands(TreeViewViewDropTracking& tree, MappingEditHost& host, Rules rules);
    MappingTreeCommands(TreeViewViewDropTracking& tree, MappingEditHost& host)
        : MappingTreeCommands(tree, host, Rules{})
    {
    }

    // Carries out the menu item of that caption (letter case ignored): "Edit", "Delete", "Undo", or
    // the caption of a kind (any caption beginning with "$" adds a capture group). True when it
    // called the commit hook; an unknown caption does nothing.
    bool perform(const QString& caption);

    // The single commands, without the commit hook (perform adds it). True when the command ran to
    // its end: something was added, a dialog confirmed, a colour picked or its picker closed,
    // something deleted.
    bool addNode(const ArgumentDialogKind& kind, const QString& caption);
    bool editSelected();
    bool deleteSelected();

    // A drop onto target (none: onto no node) of the tree's node in flight: its copy, with the nodes
    // below it that the rules copy and records of their own, goes where the rules say, or the two
    // nodes exchange places when the rules say so and they are siblings. With none in flight nothing
    // happens; otherwise the node in flight is let go whatever the outcome. True (after the commit
    // hook) when the tree changed.
    bool drop(TreeViewNode* target);

private:
    bool editRecord(const ArgumentDialogKind& kind, TreeViewNode& node);
    bool editCaptureGroup(TreeViewNode& node);
    bool editColour(const ArgumentDialogKind& kind, TreeViewNode& node);
    std::shared_ptr<OperationDescriptor> newRecordFor(const ArgumentDialogKind& kind) const;
    // The selected node again after a dialog, when it is still the one the command began on.
    TreeViewNode* stillSelected(const TreeViewNode* node) const;
    // The copy of the dragged node that a drop puts in, as the rules shape it.
    TreeViewNode* copyOf(const TreeViewNode* dragged) const;
    // Puts the drop of dragged onto target in the tree; false when the rules refuse it.
    bool placeDrop(TreeViewNode* dragged, TreeViewNode* target);
    // Exchanges two children of one parent; false (and nothing changes) for other nodes.
    bool swapSiblings(TreeViewNode* first, TreeViewNode* second);

    TreeViewViewDropTracking& mTree;
    MappingEditHost& mHost;
    Rules mRules;
};
