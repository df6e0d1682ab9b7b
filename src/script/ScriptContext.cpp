/*
 * Supplies the parts of a context that need no subclass: a method call that fails unless
 * overridden, and the text that names a member list.
 */
#include "script/ScriptContext.h"

#include "platform/Exceptions.h"

ScriptValue ScriptContext::callMethod(int index, const QList<ScriptValue>&)
{
    throw UnsupportedOperationException(
        QStringLiteral("The script context has no method number %1").arg(index));
}

QString ScriptContext::signatureOf(const QList<ScriptContextMember>& members)
{
    // Order counts: the same members listed differently give another text.
    QString text;
    for (const ScriptContextMember& m : members) {
        text += m.name + QLatin1Char(':') + QString::number(int(m.type));
        if (m.isMethod) {
            text += QLatin1Char('(');
            for (ScriptType p : m.parameters)
                text += QString::number(int(p)) + QLatin1Char(',');
            text += QLatin1Char(')');
        }
        text += QLatin1Char(';');
    }
    return text;
}
