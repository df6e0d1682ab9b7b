#pragma once

#include "vars/NoCaseDictionary.h"
#include "vars/VarDescriptor.h"

// The dictionary behind the variable table, from a variable's full name ("$" included) to its
// descriptor.
using VariableDictionary = NoCaseDictionary<VarDescriptor>;
