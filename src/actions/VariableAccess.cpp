#include "VariableAccess.h"

#include "platform/Exceptions.h"
#include "vars/VariableTable.h"

QString VariableAccess::checkForVar(VariableTable* variables, const QString& text)
{
    if (!text.startsWith(QLatin1Char('$')))
        return text;
    if (!variables)
        throw NilObjectException(QStringLiteral("No variable table to look up ") + text);
    return variables->checkForVar(text);
}

quint64 VariableAccess::getAsUInt64(VariableTable* variables, const QString& text)
{
    if (!variables)
        throw NilObjectException(QStringLiteral("No variable table to read the amount ") + text);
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
