#pragma once

#include "platform/script/ScriptContext.h"

// The context of a math equation: the one-line script assigns its result to one of the fields.
class MathScriptContext : public ScriptContext
{
public:
    quint64 mathScriptRes = 0;
    double mathScriptResDouble = 0.0;

    const QList<ScriptContextMember>& members() const override;
    const QString& signature() const override;
    ScriptValue getProperty(int index) const override;
    void setProperty(int index, const ScriptValue& value) override;
};
