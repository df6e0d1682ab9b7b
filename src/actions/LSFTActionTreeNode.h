/*
 * Gives the shared bitwise action its left shift and the matching error wording.
 */
#pragma once

#include "actions/BitwiseActionTreeNode.h"

class LSFTActionTreeNode : public BitwiseActionKind<LSFTActionTreeNode>
{
public:
    LSFTActionTreeNode() : BitwiseActionKind(QStringLiteral("lsft")) {}
    explicit LSFTActionTreeNode(const QString& nodeName) : BitwiseActionKind(QStringLiteral("lsft"), nodeName) {}

    // The shift count text; NilObjectException when the node has no argument record.
    QString getShiftAmount() const;
    void setShiftAmount(const QString& amount);

protected:
    quint64 combine(quint64 number, quint64 operand) const override
    {
        // C++ leaves shifting a 64-bit number by 64 or more undefined, so those counts give 0;
        // bits pushed past the top are dropped, so 3 shifted by 63 keeps one bit.
        return operand >= 64 ? 0 : number << operand;
    }
    QString errorPhrase() const override
    {
        return QStringLiteral(" encountered while trying to LEFT SHIFT: ");
    }
};
