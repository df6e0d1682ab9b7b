/*
 * Keeps an analysis tree item in step with the search attached to it: its text, its error lines
 * and the list of records this program could not interpret. That list is gathered afresh on each
 * call by walking the search's action tree, then extended by the elements noted when the item was
 * read.
 */
#include "model/MyTreeViewNode.h"

#include "model/UnknownActionTreeNode.h"
#include "model/UnknownRecords.h"
#include "platform/Exceptions.h"

namespace {

// Walks depth first with one shared path: the node's name is added on entry and removed on exit,
// so the path always runs from the root to the node being described.
void collectUnknownActions(const ActionTreeNode& node, QStringList& path, QStringList& out)
{
    path.append(node.getName());
    if (const auto* unknown = dynamic_cast<const UnknownActionTreeNode*>(&node))
        out.append(unknown->description() + QStringLiteral(" at ") + UnknownRecords::pathText(path));
    for (const auto& child : node.getSubNodes())
        if (child)
            collectUnknownActions(*child, path, out);
    path.removeLast();
}

} // namespace

void MyTreeViewNode::copyErrorList(const QStringList* lines)
{
    errList.clear();
    if (lines)
        errList = *lines;
}

void MyTreeViewNode::setSearchDescriptor(const std::shared_ptr<RegexDescriptor>& search,
                                         TreeViewRefresher* view)
{
    // Stored before the null check, so a null search also detaches the one held until now.
    searchDescriptor = search;
    if (!search)
        throw NilObjectException(
            QStringLiteral("The analysis tree item \"%1\" was given no search").arg(text));
    text = search->getSummary().isEmpty() ? search->getSearchDetails() : search->getSummary();
    if (!view)
        throw NilObjectException(
            QStringLiteral("The analysis tree item \"%1\" has no view to redraw").arg(text));
    view->refresh();
}

QStringList MyTreeViewNode::unknownRecords() const
{
    QStringList lines;
    if (searchDescriptor && searchDescriptor->getActionDetails()) {
        QStringList path;
        collectUnknownActions(*searchDescriptor->getActionDetails(), path, lines);
    }
    return lines + unreadElements;
}
