#pragma once

#include "actions/CaseActionTreeNode.h"
#include "platform/TextCase.h"

class ToLowerActionTreeNode : public CaseActionKind<ToLowerActionTreeNode>
{
public:
    ToLowerActionTreeNode() : CaseActionKind(QStringLiteral("low")) {}
    explicit ToLowerActionTreeNode(const QString& nodeName) : CaseActionKind(QStringLiteral("low"), nodeName) {}

protected:
    void convert(const QString& value, QString& output) const override
    {
        asciiOr(value, 'A', 'Z', 32, &TextCase::lower, output);
    }
};
