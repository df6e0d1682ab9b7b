#pragma once

#include "platform/Reflection.h"
#include "vars/VarDescriptor.h"
#include "xmlser/UnreadElements.h"

#include <QList>
#include <memory>

// The saved form of a variable table: every variable but the "mapping" ones.
class VarTableState : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    QList<std::shared_ptr<VarDescriptor>> varList;

    // Registers VarDescriptor and VarTableState with the reflection registry, once.
    static void registerRecords();
};
