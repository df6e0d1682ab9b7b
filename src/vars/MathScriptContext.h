#pragma once

#include "script/ScriptContext.h"

// The context of a math equation: the one-line script assigns its result to one of the fields.
// An equation computes exactly or fails: a division by zero, or a result that does not fit 64 bits
// (or is not a finite number), is an error and never a saturated or wrapped value. A negative
// integer result is kept in the unsigned field in its two's-complement form.
class MathScriptContext : public ScriptContext
{
public:
    quint64 mathScriptRes = 0;
    double mathScriptResDouble = 0.0;

    const QList<ScriptContextMember>& members() const override;
    const QString& signature() const override;
    ScriptValue getProperty(int index) const override;
    void setProperty(int index, const ScriptValue& value) override;
    bool checkedArithmetic() const override { return true; }
};
