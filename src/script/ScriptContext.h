#pragma once

#include "script/ScriptValue.h"

#include <QList>
#include <QString>

// One name a context object offers to scripts: a property (read and assigned) or a method.
struct ScriptContextMember
{
    QString name;
    ScriptType type = ScriptType::Void; // a property's type, or a method's return type (Void: a Sub)
    QList<ScriptType> parameters;       // a method's parameter types
    bool isMethod = false;
};

// An object whose named properties and methods a script may use as if they were its own globals.
// Scripts are compiled against members(), so its list must be the same for every object of a kind:
// signature() names that kind in the cache of compiled programs.
class ScriptContext
{
public:
    virtual ~ScriptContext() = default;

    virtual const QList<ScriptContextMember>& members() const = 0;
    virtual const QString& signature() const = 0;

    virtual ScriptValue getProperty(int index) const = 0;
    virtual void setProperty(int index, const ScriptValue& value) = 0;
    virtual ScriptValue callMethod(int index, const QList<ScriptValue>& arguments);

    // True for a context whose scripts must compute exactly or fail: there an integer operation
    // whose result does not fit its 64-bit type raises OverflowException instead of wrapping, a
    // division by zero raises DivisionByZeroException even in floating point, and a conversion
    // to an integer of a value out of its range (or not a number) raises OverflowException
    // instead of saturating. Negative values keep their two's-complement form when they become
    // unsigned.
    virtual bool checkedArithmetic() const { return false; }

    // Builds the signature text from a member list, for implementations.
    static QString signatureOf(const QList<ScriptContextMember>& members);
};
