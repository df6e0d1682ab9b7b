#pragma once

#include "CaseActionTreeNode.h"

class ToLowerActionTreeNode : public CaseActionKind<ToLowerActionTreeNode>
{
public:
    ToLowerActionTreeNode() : CaseActionKind(QStringLiteral("low")) {}
    explicit ToLowerActionTreeNode(const QString& name) : CaseActionKind(QStringLiteral("low"), name) {}

protected:
    QString convert(const QString& value) const override
    {
        return asciiOr(value, 'A', 'Z', 32, &QString::toLower);
    }
};
