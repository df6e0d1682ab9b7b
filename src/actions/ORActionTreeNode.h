/*
 * Supplies the OR step of a bitwise action under the keyword "or": number 12 with operand 10 gives
 * 14, and operand 0 changes nothing.
 */
#pragma once

#include "actions/BitwiseActionTreeNode.h"

class ORActionTreeNode : public BitwiseActionKind<ORActionTreeNode>
{
public:
    ORActionTreeNode() : BitwiseActionKind(QStringLiteral("or")) {}
    explicit ORActionTreeNode(const QString& nodeName) : BitwiseActionKind(QStringLiteral("or"), nodeName) {}

protected:
    quint64 combine(quint64 number, quint64 operand) const override { return number | operand; }
    QString errorPhrase() const override { return QStringLiteral(" encountered while trying to OR: "); }
};
