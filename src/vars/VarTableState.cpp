#include "vars/VarTableState.h"

void VarTableState::registerRecords()
{
    static const bool registered = [] {
        Reflection::ClassBuilder<VarDescriptor>(QStringLiteral("VarDescriptor"))
            .property(QStringLiteral("name"), &VarDescriptor::name)
            .property(QStringLiteral("scope"), &VarDescriptor::scope)
            .property(QStringLiteral("type"), &VarDescriptor::type)
            .property(QStringLiteral("value"), &VarDescriptor::value)
            .commit();
        Reflection::ClassBuilder<VarTableState>(QStringLiteral("VarTableState"))
            .property(QStringLiteral("varList"), &VarTableState::varList)
            .commit();
        return true;
    }();
    Q_UNUSED(registered);
}
