/*
 * Reads and writes the shift count as text in the node's argument record; without a record both
 * methods throw NilObjectException before touching it.
 */
#include "actions/RSFTActionTreeNode.h"

#include "platform/Exceptions.h"

QString RSFTActionTreeNode::getShiftAmount() const
{
    if (!descriptor)
        throw NilObjectException(QStringLiteral("The shift action %1 has no argument record").arg(getName()));
    return descriptor->getAmount();
}

void RSFTActionTreeNode::setShiftAmount(const QString& amount)
{
    if (!descriptor)
        throw NilObjectException(QStringLiteral("The shift action %1 has no argument record").arg(getName()));
    descriptor->setAmount(amount);
}
