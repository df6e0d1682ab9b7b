#pragma once

#include "model/ActionTreeNode.h"
#include "model/MyTreeViewNode.h"
#include "model/RegexTreeNode.h"

#include <QStringList>
#include <memory>

// The analysis tree as the window holds it: the two fixed top nodes and the searches below them.
// Every node below the top is a MyTreeViewNode whose parent is the node above it.
struct AnalysisTree
{
    std::shared_ptr<MyTreeViewNode> rootFile;
    std::shared_ptr<MyTreeViewNode> reports;
};

// The conversions between the analysis tree and its saved records. Both directions build new
// objects only, so a saved record tree shares nothing with the tree it came from, and a loaded
// tree is complete before anyone sees it.
class AnalysisTreeConverter
{
public:
    static inline const QString kRootFileText = QStringLiteral("Root File");
    static inline const QString kReportsText = QStringLiteral("Reports");
    static inline const QString kEmptyText = QStringLiteral("<<Empty>>");
    static inline const QString kMappingsText = QStringLiteral("Mappings");

    // A text that names a fixed node, letter case ignored. The editor knows the fixed nodes by
    // their text alone, so a search of that name is taken for the node it names.
    static bool isFixedNodeText(const QString& text);
    static bool isRootFileText(const QString& text);
    static bool isReportsText(const QString& text);

    // "Root File" and "Reports", without searches.
    static AnalysisTree makeFixedNodes();
    // Appends child under parent and makes parent its parent.
    static void attach(const std::shared_ptr<MyTreeViewNode>& parent,
                       const std::shared_ptr<MyTreeViewNode>& child);
    static std::shared_ptr<MyTreeViewNode> childAt(const MyTreeViewNode& node, qsizetype index);

    // The root record: one group record per fixed node, each holding its searches.
    static std::shared_ptr<RegexTreeNode> toRecords(const AnalysisTree& tree);
    // One node below the top with its subtree. A node that was never applied is written with the
    // summary "<<Empty>>", empty texts and an empty action record.
    static std::shared_ptr<RegexTreeNode> populateRegexTree(const MyTreeViewNode& node);

    // Rebuilds a whole tree from a root record. Group records from the one named "Reports" on
    // fill "Reports", earlier ones "Root File"; every search record is rebuilt, whatever its
    // summary. Each pattern is compiled; the messages of those that fail are appended to
    // compileErrors in tree order. Unknown action records stay in the mapping trees; every one,
    // and every element the reader passed over, is appended to unknownRecords as a line saying
    // where it stands, and the elements are noted on the nodes whose records held them (the root
    // record's on "Root File"). Throws for a missing root record and for a search that cannot be
    // rebuilt (no action record, an action value that does not read), naming the search.
    static AnalysisTree fromRecords(const RegexTreeNode* root, const ActionTreeNode::List& prototypes,
                                    QStringList* compileErrors = nullptr,
                                    QStringList* unknownRecords = nullptr);
    // parentPath: the texts of the nodes above the record's node, from the fixed node down.
    static std::shared_ptr<MyTreeViewNode>
    populateTreeViewFromRegexTree(const RegexTreeNode& record, const ActionTreeNode::List& prototypes,
                                  QStringList* compileErrors, QStringList* unknownRecords = nullptr,
                                  const QStringList& parentPath = {});

    // The unread elements the tree's nodes still hold, each after the place of its node; saving
    // drops them.
    static QStringList unreadElementsOf(const AnalysisTree& tree);
    static void forgetUnreadElements(const AnalysisTree& tree);

    // Whether a record is the saved form of a node that was never applied.
    static bool isUnappliedRecord(const RegexTreeNode& record);
};
