#include "VariableAccess.h"

#include "NumberText.h"
#include "platform/Exceptions.h"

#include <QStringList>

#if __has_include("vars/VariableTable.h")
#include "vars/VariableTable.h"
#define SKELVANE_HAS_VARIABLE_TABLE 1
#endif

QString VariableAccess::checkForVar(VariableTable* variables, const QString& text)
{
    if (!text.startsWith(QLatin1Char('$')))
        return text;
    if (!variables)
        throw NilObjectException(QStringLiteral("No variable table to look up ") + text);
#ifdef SKELVANE_HAS_VARIABLE_TABLE
    return variables->checkForVar(text);
#else
    throw VariableNotFoundException(QStringLiteral("Variable ") + text + QStringLiteral(" not found in variable table."));
#endif
}

quint64 VariableAccess::getAsUInt64(VariableTable* variables, const QString& text)
{
    QString current = text;
    QStringList visited;
    while (current.startsWith(QLatin1Char('$'))) {
        if (visited.contains(current, Qt::CaseInsensitive))
            throw InvalidArgumentException(QStringLiteral("Variable ") + current +
                                           QStringLiteral(" refers back to itself through ") +
                                           visited.join(QLatin1String(" -> ")));
        visited.append(current);
        current = checkForVar(variables, current);
    }
    if (current.size() >= 2 && current[0] == QLatin1Char('&')) {
        switch (current[1].unicode() | 0x20) {
        case 'd':
            return NumberText::parseUnsigned(current.mid(2), 10);
        case 'b':
            return NumberText::parseUnsigned(current.mid(2), 2);
        case 'h':
            return NumberText::parseUnsigned(current.mid(2), 16);
        case 'o':
            return NumberText::parseUnsigned(current.mid(2), 8);
        default:
            break;
        }
    }
    return NumberText::parseUnsigned(current, 10);
}
