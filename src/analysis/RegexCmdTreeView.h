#pragma once

#include "analysis/AnalysisTreeConverter.h"
#include "model/MyTreeViewNode.h"
#include "platform/widgets/DesktopTreeView.h"

#include "analysis/RegexWindowFast.h"
#include <QHash>
#include <QPointer>
#include <memory>

class RegexWindowFast;

// The analysis tree control. It shows an AnalysisTree and keeps it and the nodes on screen in
// step: every node carries its MyTreeViewNode, structure changes go through the calls below, the
// check boxes are copied into the nodes as the user sets them, and refresh() copies the nodes'
// texts and outcome colours onto the screen (a run colours the nodes, never the widgets).
class RegexCmdTreeView : public DesktopTreeView, public TreeViewRefresher
{
    Q_OBJECT
public:
    // The start of the hover text of a node marked for holding unknown records; a line each follows.
    static inline const QString kUnknownRecordsTip =
        QStringLiteral("This version does not know what follows; it does nothing in a run:");
    static constexpr int kNodeHeight = 18;

    explicit RegexCmdTreeView(QWidget* parent = nullptr);

    void setMainParent(RegexWindowFast* window) { mainParent = window; }
    QPointer<RegexWindowFast> mainParent;

    // Replaces everything shown by the tree; the fixed nodes are expanded and "Root File" is
    // selected, reported as one selection change.
    void setAnalysisTree(const AnalysisTree& tree, bool selectRootFile = true);
    // The tree shown, its fixed nodes taken from the first two top-level nodes.
    AnalysisTree analysisTree() const;

    std::shared_ptr<MyTreeViewNode> nodeOf(const TreeViewNode* item) const;
    TreeViewNode* itemOf(const MyTreeViewNode* node) const;
    std::shared_ptr<MyTreeViewNode> selectedSearchNode() const { return nodeOf(SelectedNode()); }

    // Adds child as the last child of the node parentItem shows; returns its new item.
    TreeViewNode* appendSearchNode(TreeViewNode* parentItem, const std::shared_ptr<MyTreeViewNode>& child);
    // Removes the item and its subtree from the screen and the node from its parent.
    void removeSearchNode(TreeViewNode* item);

    // Copies texts, outcome colours and check boxes of every node onto its item.
    void refresh() override;

protected:
    // The colours follow the appearance when it changes.
    bool event(QEvent* event) override;

private:
    void followAppearance();
    TreeViewNode* makeItems(const std::shared_ptr<MyTreeViewNode>& node);
    void forget(TreeViewNode* item);
    static void show(TreeViewNode& item, const MyTreeViewNode& node);

    QHash<const MyTreeViewNode*, TreeViewNode*> mItems;
    bool mFollowingAppearance = false;
};

Q_DECLARE_METATYPE(std::shared_ptr<MyTreeViewNode>)
