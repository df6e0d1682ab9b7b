/*
 * Builds a parallel tree of RunNodes from the tree that holds a selected item, and later writes a
 * run's results from it back to that tree. take climbs to the top item and takeNode copies
 * downward, so every node keeps its original search, a working copy of that search and a weak link
 * to its item. commit walks the same nodes through forEach and lets the flags and outcome on each
 * node decide what is written.
 */
#include "run/RunSnapshot.h"

#include "model/MyTreeViewNode.h"

namespace {

// Sets selectedNode when the recursion meets the selected item. The raw pointer stays valid while
// the node moves into its parent, because only the unique_ptr moves and not the node.
std::unique_ptr<RunNode> takeNode(const std::shared_ptr<MyTreeViewNode>& item,
                                  const std::shared_ptr<MyTreeViewNode>& selected, RunNode*& selectedNode)
{
    auto node = std::make_unique<RunNode>();
    node->text = item->text;
    node->checked = item->checked;
    node->source = item;
    node->original = item->getSearchDescriptor();
    if (node->original)
        node->search = RunSnapshot::workingCopy(*node->original);
    if (item == selected)
        selectedNode = node.get();
    // A child of another type is left out with its whole subtree, so a child's index here can
    // differ from its index in the tree.
    for (const auto& child : item->children)
        if (auto treeChild = std::dynamic_pointer_cast<MyTreeViewNode>(child))
            node->addChild(takeNode(treeChild, selected, selectedNode));
    return node;
}

void visitAll(RunNode& node, const std::function<void(RunNode&)>& visit)
{
    visit(node);
    for (const auto& child : node.children)
        visitAll(*child, visit);
}

} // namespace

RunNode* RunNode::addChild(std::unique_ptr<RunNode> child)
{
    // Must come before the move, which leaves child empty.
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

RunSnapshot::RunSnapshot(std::unique_ptr<RunNode> root, RunNode* selected)
    : mRoot(std::move(root)), mSelected(selected)
{
}

std::unique_ptr<RunSnapshot> RunSnapshot::take(const std::shared_ptr<MyTreeViewNode>& selected)
{
    // Without a selection there is no root, and forEach and commit then do nothing.
    if (!selected)
        return std::make_unique<RunSnapshot>(nullptr, nullptr);
    std::shared_ptr<MyTreeViewNode> top = selected;
    while (auto parent = top->getParent())
        top = parent;
    RunNode* selectedNode = nullptr;
    auto root = takeNode(top, selected, selectedNode);
    return std::make_unique<RunSnapshot>(std::move(root), selectedNode);
}

std::shared_ptr<RegexDescriptor> RunSnapshot::workingCopy(const RegexDescriptor& search)
{
    auto copy = std::make_shared<RegexDescriptor>();
    copy->searchDetails = search.searchDetails;
    copy->replaceDetails = search.replaceDetails;
    copy->searchType = search.searchType;
    copy->summary = search.summary;
    copy->keepStoringLinesCnt = search.keepStoringLinesCnt;
    copy->actionDetails = search.actionDetails;
    copy->rgxCode = search.rgxCode;
    copy->resultsList = search.resultsList;
    return copy;
}

void RunSnapshot::forEach(const std::function<void(RunNode&)>& visit) const
{
    if (mRoot)
        visitAll(*mRoot, visit);
}

void RunSnapshot::commit(const ColourOf& colourOf)
{
    forEach([&](RunNode& node) {
        if (node.visited && node.ownHits && node.search && node.original)
            node.original->setResults(node.search->getResults());
        // A pattern the run's variables went into stays so: a search over a parent's hits keeps the
        // values in its text, a top-level search the form it last compiled.
        if (node.visited && node.search && node.original &&
            (node.search->getSearchDetails() != node.original->getSearchDetails() ||
             node.search->getRgxCode() != node.original->getRgxCode()))
            node.original->takePatternOf(*node.search);
        // Ends the work for this node only; the walk goes on to the next one.
        if (node.outcome == RunNode::Outcome::None || !colourOf)
            return;
        // An item deleted during the run is skipped here, though its search has already been
        // updated above.
        if (auto item = node.source.lock()) {
            item->outcome = node.outcome;
            if (std::optional<Color> colour = colourOf(node.outcome))
                item->textColor = colour;
        }
    });
}
