/*
 * Carries what CacheItem::AddClass reads from a property's attributes, as a plain value that can
 * be copied and sorted.
 */
#pragma once

#include <QString>

namespace XmlSerialization::Cache {

// The serialization settings of one property, taken from its attributes.
class PropertyDescriptor
{
public:
    PropertyDescriptor(qint64 propertyIndex, QString propertyRename, QString arrayElementName,
                       qint64 propertyRankOrder, bool required, bool polymorphic, bool hasCustomFactory,
                       QString customFactoryName)
        : PropertyIndex(propertyIndex), PropertyRename(std::move(propertyRename)),
          ArrayElementName(std::move(arrayElementName)), PropertyRankOrder(propertyRankOrder),
          Required(required), Polymorphic(polymorphic), HasCustomFactory(hasCustomFactory),
          CustomFactoryName(std::move(customFactoryName))
    {
    }

    // Position in the class's property list.
    qint64 PropertyIndex;
    // Empty when no SerializeRename attribute gave a name.
    QString PropertyRename;
    QString ArrayElementName;
    // -1: unranked.
    qint64 PropertyRankOrder;
    bool Required;
    // Set by the presence of a SerializeClassInfo attribute, whatever its value.
    bool Polymorphic;
    bool HasCustomFactory;
    // As CacheItem::AddClass fills it, this is empty exactly when HasCustomFactory is false.
    QString CustomFactoryName;
};

} // namespace XmlSerialization::Cache
