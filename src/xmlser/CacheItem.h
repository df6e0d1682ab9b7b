#pragma once

#include "platform/Reflection.h"
#include "xmlser/PropertyDescriptor.h"

#include <memory>
#include <vector>

namespace XmlSerialization::Cache {

// The description of one class: which properties take part, in which order, with which
// settings, and whether the class can be created without arguments.
class CacheItem
{
public:
    explicit CacheItem(QString name) : Name(std::move(name)) {}

    void AddClass(std::shared_ptr<const Reflection::ClassInfo> type);
    void AddClass(const Reflection::Reflectable& object);

    qint64 Count() const { return static_cast<qint64>(UsedProperties.size()); }
    bool IsSerializable() const { return DefaultConstructorIndex >= 0; }

    // Ordering of descriptors: ranked ones first, ascending; unranked (-1) last.
    static int Compare(const PropertyDescriptor& a, const PropertyDescriptor& b);

    qint64 DefaultConstructorIndex = -1;
    QString Name;
    std::shared_ptr<const Reflection::ClassInfo> Type;
    std::vector<PropertyDescriptor> UsedProperties;
};

} // namespace XmlSerialization::Cache
