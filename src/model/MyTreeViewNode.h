#pragma once

#include "model/RegexDescriptor.h"
#include "model/ViewNode.h"

#include <QStringList>
#include <memory>

// What an analysis tree item needs of the tree view that shows it.
class TreeViewRefresher
{
public:
    virtual ~TreeViewRefresher() = default;
    virtual void refresh() = 0;
};

// A check-box item of the analysis tree carrying the search it shows and its error lines.
class MyTreeViewNode : public ViewNode
{
public:
    MyTreeViewNode() = default;
    explicit MyTreeViewNode(const QString& caption) : ViewNode(caption) {}

    // Replaces errList by a copy of lines (empty when none is given).
    void copyErrorList(const QStringList* lines);
    std::shared_ptr<MyTreeViewNode> getParent() const { return parent.lock(); }
    std::shared_ptr<RegexDescriptor> getSearchDescriptor() const { return searchDescriptor; }
    void setParent(const std::shared_ptr<MyTreeViewNode>& node) { parent = node; }
    // Attaches the search and shows it: the item text becomes its summary, or its pattern when the
    // summary is empty; then the view is redrawn. NilObjectException for a missing search (the text
    // stays) or a missing view (after the text is set).
    void setSearchDescriptor(const std::shared_ptr<RegexDescriptor>& search, TreeViewRefresher* view);

    // How the node's last run ended; its text colour is the preference of that outcome.
    enum class Outcome { None, Error, NoResults, Results };
    Outcome outcome = Outcome::None;

    // What the node's search holds that this version does not know, each saying where: its unknown
    // action records, then the elements of its saved records that were not read. Empty for most.
    QStringList unknownRecords() const;

    bool checked = false;
    QStringList errList;
    // The elements of the node's saved records that the reader passed over, each saying where;
    // saving cannot write them back.
    QStringList unreadElements;
    std::weak_ptr<MyTreeViewNode> parent;
    std::shared_ptr<RegexDescriptor> searchDescriptor;
};
