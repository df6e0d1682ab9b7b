#pragma once

#include "actions/CaseActionTreeNode.h"
#include "platform/TextCase.h"

class ToUpperActionTreeNode : public CaseActionKind<ToUpperActionTreeNode>
{
public:
    ToUpperActionTreeNode() : CaseActionKind(QStringLiteral("upp")) {}
    explicit ToUpperActionTreeNode(const QString& nodeName) : CaseActionKind(QStringLiteral("upp"), nodeName) {}

protected:
    void convert(const QString& value, QString& output) const override
    {
        asciiOr(value, 'a', 'z', -32, &TextCase::upper, output);
    }
};
