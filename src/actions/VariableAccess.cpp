#include "actions/VariableAccess.h"

#include "model/OperationDescriptor.h"
#include "platform/Exceptions.h"
#include "vars/VariableTable.h"

QString VariableAccess::checkForVar(VariableTable* variables, const QString& text)
{
    if (!namesVariable(text))
        return text;
    if (!variables)
        throw NilObjectException(QStringLiteral("No variable table to look up ") + text);
    return variables->checkForVar(text);
}

quint64 VariableAccess::getAsUInt64(VariableTable* variables, const QString& text)
{
    if (!variables)
        throw NilObjectException(QStringLiteral("No variable table to read the amount ") + text);
    // Plain decimal digits, the usual amount, read the same as the table reads them, without the
    // copies it makes of the text. An overflow goes to the table, which reports it.
    if (quint64 value = 0; OperationDescriptor::readDigits(text, value))
        return value;
    return variables->getAsUInt64(text);
}

QString VariableAccess::join(QStringView first, QStringView second)
{
    QString out;
    out.reserve(first.size() + second.size());
    out.append(first);
    out.append(second);
    return out;
}
