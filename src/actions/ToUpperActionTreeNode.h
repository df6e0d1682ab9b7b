#pragma once

#include "CaseActionTreeNode.h"

class ToUpperActionTreeNode : public CaseActionKind<ToUpperActionTreeNode>
{
public:
    ToUpperActionTreeNode() : CaseActionKind(QStringLiteral("upp")) {}
    explicit ToUpperActionTreeNode(const QString& name) : CaseActionKind(QStringLiteral("upp"), name) {}

protected:
    QString convert(const QString& value) const override
    {
        return asciiOr(value, 'a', 'z', -32, &QString::toUpper);
    }
};
