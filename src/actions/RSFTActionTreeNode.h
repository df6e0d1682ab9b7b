/*
 * Supplies the right shift of a bitwise action under the keyword "rsft", with access to its count
 * as text.
 */
#pragma once

#include "actions/BitwiseActionTreeNode.h"

class RSFTActionTreeNode : public BitwiseActionKind<RSFTActionTreeNode>
{
public:
    RSFTActionTreeNode() : BitwiseActionKind(QStringLiteral("rsft")) {}
    explicit RSFTActionTreeNode(const QString& nodeName) : BitwiseActionKind(QStringLiteral("rsft"), nodeName) {}

    // The shift count text; NilObjectException when the node has no argument record.
    QString getShiftAmount() const;
    void setShiftAmount(const QString& amount);

protected:
    quint64 combine(quint64 number, quint64 operand) const override
    {
        // C++ leaves a shift by 64 or more undefined, hence the test; 0xF0 shifted by 4 gives 0xF.
        return operand >= 64 ? 0 : number >> operand;
    }
    QString errorPhrase() const override
    {
        return QStringLiteral(" encountered while trying to RIGHT SHIFT: ");
    }
};
