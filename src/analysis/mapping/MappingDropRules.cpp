/*
 * Decides drags and drops from node texts alone, without touching a tree; a leading "$" is what
 * makes a node a capture group here.
 */
#include "analysis/mapping/MappingDropRules.h"

namespace {

bool isGroup(const QString& text)
{
    return text.startsWith(u'$');
}

} // namespace

bool MappingDropRules::canDrag(const QString& nodeText, bool isTopLevel)
{
    if (isTopLevel || nodeText.startsWith(QStringLiteral("Mappings"), Qt::CaseInsensitive))
        return false;
    return !nodeText.startsWith(QStringLiteral("table"), Qt::CaseInsensitive);
}

MappingDropRules::Outcome MappingDropRules::outcome(const QString& draggedText, const QString& targetText,
                                                    bool targetHasParent)
{
    // Nothing can be placed beside a node without a parent, so this comes before any look at the
    // texts.
    if (!targetHasParent)
        return Outcome::Refused;
    if (isGroup(draggedText))
        return isGroup(targetText) ? Outcome::BeforeTarget : Outcome::Refused;
    return isGroup(targetText) ? Outcome::FirstChildOfTarget : Outcome::AfterTarget;
}
