#pragma once

#include "actions/WindowActionTreeNode.h"

// Makes its search take the amount lines after each of its hits as well.
class LinePWindowActionTreeNode : public WindowActionKind<LinePWindowActionTreeNode>
{
public:
    LinePWindowActionTreeNode() : WindowActionKind(QStringLiteral("linep")) {}
    explicit LinePWindowActionTreeNode(const QString& nodeName)
        : WindowActionKind(QStringLiteral("linep"), nodeName)
    {
    }
};
