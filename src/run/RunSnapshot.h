#pragma once

#include "model/MyTreeViewNode.h"
#include "model/RegexDescriptor.h"
#include "platform/Color.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One node of the analysis tree as a run sees it. Taken on the UI thread before the run starts,
// worked on by the worker alone, and written back on the UI thread when the run is over: the
// worker never reads a tree item, and the tree's own searches change only in the commit.
class RunNode
{
public:
    // The same outcomes as a tree item's, so the tree can colour an item again later.
    using Outcome = MyTreeViewNode::Outcome;

    RunNode() = default;
    RunNode(const RunNode&) = delete;
    RunNode& operator=(const RunNode&) = delete;

    // Appends a child and makes this node its parent; returns the child.
    RunNode* addChild(std::unique_ptr<RunNode> child);
    qsizetype childCount() const { return qsizetype(children.size()); }
    RunNode* child(qsizetype index) const
    {
        return index >= 0 && index < childCount() ? children[size_t(index)].get() : nullptr;
    }

    // Taken from the tree.
    QString text;
    bool checked = false;
    RunNode* parent = nullptr;
    std::vector<std::unique_ptr<RunNode>> children;
    // The run's own copy of the node's search (pattern, replacement, type, mapping tree and the hits
    // it held), or none for a node without a search. The run compiles into it, fills its hits and,
    // for a search over a parent's hits, puts the variables into its pattern text.
    std::shared_ptr<RegexDescriptor> search;
    // The tree's own search, written only by the commit.
    std::shared_ptr<RegexDescriptor> original;
    // The tree item, touched only on the UI thread.
    std::weak_ptr<MyTreeViewNode> source;

    // Set by the run.
    bool visited = false;
    // The hits are the run's own (found, or copied before the run changed them).
    bool ownHits = false;
    // Lines of the node's part of the combined file search, reported with the node.
    QStringList searchErrors;
    Outcome outcome = Outcome::None;
};

// The analysis tree of one run: the whole tree that holds the selected node, from its top node
// ("Root File" or "Reports") down.
class RunSnapshot
{
public:
    using ColourOf = std::function<std::optional<Color>(RunNode::Outcome)>;

    RunSnapshot(std::unique_ptr<RunNode> root, RunNode* selected);

    // On the UI thread: the tree that holds `selected`, with a working copy of every node's search.
    static std::unique_ptr<RunSnapshot> take(const std::shared_ptr<MyTreeViewNode>& selected);
    // A copy of a search for a run: its texts, type, compiled pattern, mapping tree and hits.
    static std::shared_ptr<RegexDescriptor> workingCopy(const RegexDescriptor& search);

    RunNode* root() const { return mRoot.get(); }
    RunNode* selected() const { return mSelected; }
    // Calls visit on every node, parents before children.
    void forEach(const std::function<void(RunNode&)>& visit) const;

    // On the UI thread, after the run: every node the run worked on hands its hits, and a pattern
    // or compiled form the run changed, to the tree's search, and every node the run coloured gets
    // its outcome and colour on its tree item.
    void commit(const ColourOf& colourOf);

private:
    std::unique_ptr<RunNode> mRoot;
    RunNode* mSelected;
};
