/*
 * Compares what the editing panes hold with the stored search in two ways: fieldsPending looks at
 * the three texts with letter case ignored, applyWouldChange at everything and exactly. The
 * mapping comparison brings the applied action tree into its saved form first, so that both sides
 * are SimpleActionNode trees, and then walks them together. Nothing here changes the search or
 * keeps state between calls.
 */
#include "analysis/ApplyStateRule.h"

#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Types other than 1 and 2 count as 0, so a stored 5 and an edited 0 are equal, while 1 and 2 stay
// distinct.
qint64 normalisedType(qint64 type)
{
    return type == 1 || type == 2 ? type : 0;
}

// A capture group loaded from a file is a plain node, the same group applied from the view a
// GrpTreeViewNode: both run alike, so the two types count as one.
bool sameKind(const QString& a, const QString& b)
{
    // An empty type counts as structural too. Types outside this group must match exactly, letter
    // case included.
    const auto structural = [](const QString& type) {
        return type.isEmpty() || sameText(type, GrpTreeViewNode::kType) ||
               sameText(type, MappingActionTreeNode::kType);
    };
    return a == b || (structural(a) && structural(b));
}

// Compares position by position, so the same nodes in another order differ. A null entry equals
// only another null entry at the same place.
bool sameNodes(const QList<std::shared_ptr<SimpleActionNode>>& a,
               const QList<std::shared_ptr<SimpleActionNode>>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const SimpleActionNode* left = a[i].get();
        const SimpleActionNode* right = b[i].get();
        if (!left || !right) {
            if (left != right)
                return false;
            continue;
        }
        if (left->name != right->name || !sameKind(left->type, right->type) || left->value != right->value ||
            !sameNodes(left->subNodes, right->subNodes))
            return false;
    }
    return true;
}

} // namespace

// The two roots' own names, types and values are not compared. A missing root has no children, so
// it equals a root without subnodes.
bool ApplyStateRule::sameMapping(const SimpleActionNode* a, const SimpleActionNode* b)
{
    static const QList<std::shared_ptr<SimpleActionNode>> kNone;
    return sameNodes(a ? a->subNodes : kNone, b ? b->subNodes : kNone);
}

bool ApplyStateRule::fieldsPending(const RegexDescriptor* stored, const QString& summary,
                                   const QString& pattern, const QString& replacement)
{
    if (!stored)
        return !pattern.isEmpty() || !replacement.isEmpty() || !summary.isEmpty();
    return !sameText(pattern, stored->getSearchDetails()) ||
           !sameText(replacement, stored->getReplaceDetails()) || !sameText(summary, stored->getSummary());
}

// Changing "abc" to "ABC" returns true here, although fieldsPending reports nothing pending for
// it.
bool ApplyStateRule::applyWouldChange(const RegexDescriptor* stored, const EditedSearch& edited)
{
    if (!stored)
        return !edited.summary.isEmpty() || !edited.pattern.isEmpty() || !edited.replacement.isEmpty() ||
               normalisedType(edited.searchType) != 0 || !sameMapping(edited.mapping.get(), nullptr);
    if (edited.summary != stored->getSummary() || edited.pattern != stored->getSearchDetails() ||
        edited.replacement != stored->getReplaceDetails() ||
        normalisedType(edited.searchType) != normalisedType(stored->getSearchType()))
        return true;
    const ActionTreeNode::Ptr applied = stored->getActionDetails();
    const std::shared_ptr<SimpleActionNode> appliedForm =
        applied ? MappingTreeConverter::toSaved(*applied) : nullptr;
    return !sameMapping(edited.mapping.get(), appliedForm.get());
}
