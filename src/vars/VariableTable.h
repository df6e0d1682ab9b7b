#pragma once

#include "vars/VarDescriptor.h"
#include "vars/VariableDictionary.h"

#include <QList>
#include <QString>
#include <memory>

// The saved form of a variable table: every variable but the "mapping" ones.
class VarTableState
{
public:
    QList<std::shared_ptr<VarDescriptor>> varList;
};

// The named text values that the user, the scripts and the actions of one analysis window share.
class VariableTable
{
public:
    VariableTable() = default;
    virtual ~VariableTable() = default;

    // A text that begins with "$" names a variable and yields its value; any other text is itself.
    virtual QString checkForVar(const QString& text);
    virtual std::shared_ptr<VarTableState> generateStateRecord();
    // A numeric argument: "&d", "&b", "&h", "&o" prefixes, a "$" name, or plain decimal.
    virtual quint64 getAsUInt64(const QString& text);
    virtual bool hasVar(const QString& name);
    virtual void populateFromStateRecord(const std::shared_ptr<VarTableState>& state);
    virtual void removeVariable(const QString& name);
    virtual void setUserVariable(const QString& name, const QString& value);
    virtual void setVariable(const std::shared_ptr<VarDescriptor>& descriptor);

    VariableDictionary variables;

private:
    quint64 getAsUInt64(const QString& text, int depth);
};
