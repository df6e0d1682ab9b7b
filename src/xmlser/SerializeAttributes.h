#pragma once

#include "platform/Reflection.h"

// The attributes that steer how a property is saved, for use in class registrations.
namespace XmlSerialization {

inline Reflection::Attribute SerializeIgnore()
{
    return {QStringLiteral("SerializeIgnore"), {}};
}
inline Reflection::Attribute SerializeRename(const QString& name)
{
    return {QStringLiteral("SerializeRename"), name};
}
inline Reflection::Attribute SerializeArrayElementName(const QString& name)
{
    return {QStringLiteral("SerializeArrayElementName"), name};
}
inline Reflection::Attribute SerializeOrder(int rank)
{
    return {QStringLiteral("SerializeOrder"), rank};
}
inline Reflection::Attribute SerializeRequired()
{
    return {QStringLiteral("SerializeRequired"), {}};
}
// The property may hold subclasses: the element names the object's class in a "Type" attribute.
inline Reflection::Attribute SerializeClassInfo()
{
    return {QStringLiteral("SerializeClassInfo"), {}};
}
// The owner's method of this name creates the property's objects when reading.
inline Reflection::Attribute SerializeCustomFactory(const QString& method)
{
    return {QStringLiteral("SerializeCustomFactory"), method};
}

} // namespace XmlSerialization
