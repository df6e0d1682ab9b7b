#include "model/MyTreeViewNode.h"

#include "platform/Exceptions.h"

void MyTreeViewNode::copyErrorList(const QStringList* lines)
{
    errList.clear();
    if (lines)
        errList = *lines;
}

void MyTreeViewNode::setSearchDescriptor(const std::shared_ptr<RegexDescriptor>& search,
                                         TreeViewRefresher* view)
{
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
