#pragma once

#include "platform/script/ScriptValue.h"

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

    // Builds the signature text from a member list, for implementations.
    static QString signatureOf(const QList<ScriptContextMember>& members);
};
