#pragma once

#include "actions/ArgumentActionTreeNode.h"

// A marker at the top of a mapping tree: the search phase drops the pattern errors it meets while
// reading the hits' groups. Its presence is what counts; it records nothing and changes no text.
class IgnoreActionTreeNode : public ArgumentActionKind<IgnoreActionTreeNode>
{
public:
    IgnoreActionTreeNode() : ArgumentActionKind(QStringLiteral("ignore")) {}
    explicit IgnoreActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("ignore"), nodeName)
    {
    }

    // The marker records no span.
    bool recordsSpan() const override { return false; }
    // Its command is never executed, so a "$" among its texts reads no variable in a mapping.
    int variableUse() const override { return NoVariables; }
    // The search phase tells the marker by its type; this answers the same for a caller that asks.
    bool ignoreErrors() const { return true; }
};
