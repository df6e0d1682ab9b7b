#pragma once

#include "actions/BitwiseActionTreeNode.h"

class ANDActionTreeNode : public BitwiseActionKind<ANDActionTreeNode>
{
public:
    ANDActionTreeNode() : BitwiseActionKind(QStringLiteral("and")) {}
    explicit ANDActionTreeNode(const QString& nodeName) : BitwiseActionKind(QStringLiteral("and"), nodeName) {}

protected:
    quint64 combine(quint64 number, quint64 operand) const override { return number & operand; }
    QString errorPhrase() const override { return QStringLiteral(" encountered while trying to AND: "); }
};
