#include "vars/MathScriptContext.h"

#include "platform/Exceptions.h"

#include <cmath>

namespace {
const QList<ScriptContextMember>& mathMembers()
{
    static const QList<ScriptContextMember> list = {
        {QStringLiteral("mathScriptRes"), ScriptType::UInt64, {}, false},
        {QStringLiteral("mathScriptResDouble"), ScriptType::Double, {}, false},
    };
    return list;
}
} // namespace

const QList<ScriptContextMember>& MathScriptContext::members() const
{
    return mathMembers();
}

const QString& MathScriptContext::signature() const
{
    static const QString text = ScriptContext::signatureOf(mathMembers());
    return text;
}

ScriptValue MathScriptContext::getProperty(int index) const
{
    return index == 0 ? ScriptValue::ofUInt(mathScriptRes) : ScriptValue::ofDouble(mathScriptResDouble);
}

void MathScriptContext::setProperty(int index, const ScriptValue& value)
{
    if (index == 0) {
        mathScriptRes = value.convertedExactlyTo(ScriptType::UInt64).u;
        return;
    }
    const double result = value.toDouble();
    if (std::isnan(result))
        throw InvalidArgumentException(QStringLiteral("The result is not a number"));
    if (std::isinf(result))
        throw OverflowException(QStringLiteral("The result does not fit 64 bits"));
    mathScriptResDouble = result;
}
