#pragma once

#include <QString>

// Where the copy of a node dragged onto another node of a mapping tree goes, told by the two
// nodes' texts: a capture group goes before a capture group, an action becomes a capture group's
// first child or follows the action it was dropped on; anything else is refused.
class MappingDropRules
{
public:
    enum class Outcome {
        Refused,
        BeforeTarget, // in the target's parent, at the target's place
        AfterTarget,  // in the target's parent, just after the target
        FirstChildOfTarget,
        LastChildOfTarget,
        SwapWithTarget // the dragged node and the target exchange places among their parent's children
    };

    // Whether a node may be dragged at all: never the root, never a table node.
    static bool canDrag(const QString& nodeText, bool isTopLevel);
    // targetHasParent is false for the root (and for no target at all).
    static Outcome outcome(const QString& draggedText, const QString& targetText, bool targetHasParent);
};
