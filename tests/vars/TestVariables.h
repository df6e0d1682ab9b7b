#pragma once

#include "vars/VarDescriptor.h"

#include <QString>
#include <memory>

// A variable as the tables hold it, for the tests to put in.
inline std::shared_ptr<VarDescriptor> variable(const QString& name, const QString& type, const QString& value)
{
    auto d = std::make_shared<VarDescriptor>();
    d->name = name;
    d->type = type;
    d->value = value;
    return d;
}
