/*
 * Turns the reflection data of a class into the list of properties that take part in
 * serialization. AddClass filters the properties, reads their attributes into one
 * PropertyDescriptor each, and sorts the list with Compare if an order was given. Descriptors
 * refer to properties by index, so they are to be read together with Type.
 */
#include "xmlser/CacheItem.h"

#include "xmlser/SerializationException.h"

#include "platform/NumberConversion.h"

#include <algorithm>
#include <cmath>

namespace XmlSerialization::Cache {

namespace {

bool named(const Reflection::Attribute& attribute, const char* name)
{
    return attribute.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Text is parsed as a number and truncated. Other values go through toInt, which yields 0 when it
// cannot convert; 0 is a real rank, unlike -1.
qint64 orderValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return NumberConversion::TruncatedToInt64(NumberConversion::Val(value.toString()));
    return static_cast<qint64>(value.toInt());
}

} // namespace

// Throws on a null class. Nothing is cleared first, so a second call on the same item appends to
// the earlier descriptors.
void CacheItem::AddClass(std::shared_ptr<const Reflection::ClassInfo> type)
{
    Type = type;
    if (!type)
        throw NilObjectException(QStringLiteral("Cannot describe a missing class"));
    if (type->hasDefaultConstructor())
        DefaultConstructorIndex = 0;

    bool sort = false;
    const auto& properties = type->properties();
    for (size_t index = 0; index < properties.size(); ++index) {
        const Reflection::PropertyInfo& property = properties[index];
        // Saving has to read a property and loading has to write it, so both are required.
        if (!property.isPublic || !property.canRead || !property.canWrite)
            continue;
        QString rename;
        QString arrayElementName;
        QString factoryName;
        qint64 order = -1;
        bool required = false;
        bool polymorphic = false;
        bool hasFactory = false;
        bool ignore = false;
        for (const auto& attribute : property.attributes) {
            if (named(attribute, "SerializeIgnore")) {
                ignore = true;
            } else if (named(attribute, "SerializeRename")) {
                rename = attribute.value.toString();
            } else if (named(attribute, "SerializeArrayElementName")) {
                arrayElementName = attribute.value.toString();
            } else if (named(attribute, "SerializeOrder")) {
                order = orderValue(attribute.value);
                sort = true;
            } else if (named(attribute, "SerializeRequired")) {
                required = true;
            } else if (named(attribute, "SerializeClassInfo")) {
                polymorphic = true;
            } else if (named(attribute, "SerializeCustomFactory")) {
                // An empty factory name counts as no factory.
                const QString text = attribute.value.toString();
                if (!text.isEmpty()) {
                    factoryName = text;
                    hasFactory = true;
                }
            }
        }
        // The stored index is the position in the full property list: if property 0 is ignored,
        // the first descriptor holds 1. Sorting therefore does not break the reference.
        if (!ignore)
            UsedProperties.emplace_back(static_cast<qint64>(index), rename, arrayElementName, order, required,
                                        polymorphic, hasFactory, factoryName);
    }
    // The stable sort keeps declaration order among equal ranks: 2, -1, 1, 2 becomes 1, 2, 2, -1.
    if (sort)
        std::stable_sort(
            UsedProperties.begin(), UsedProperties.end(),
            [](const PropertyDescriptor& a, const PropertyDescriptor& b) { return Compare(a, b) < 0; });
}

void CacheItem::AddClass(const Reflection::Reflectable& object)
{
    // An unregistered class is refused here, before the item changes.
    auto type = Reflection::typeOf(object);
    if (!type)
        throw SerializationException(QString::fromLatin1(typeid(object).name()), ErrorNumber::NotSerializable,
                                     QStringLiteral("Class is not registered for saving"));
    AddClass(type);
}

int CacheItem::Compare(const PropertyDescriptor& a, const PropertyDescriptor& b)
{
    const qint64 ra = a.PropertyRankOrder;
    const qint64 rb = b.PropertyRankOrder;
    if (ra == rb)
        return 0;
    // The smaller rank goes first unless it is -1: comparing -1 with 3 gives 1, which puts the
    // unranked one behind.
    if (ra < rb)
        return ra == -1 ? 1 : -1;
    return rb == -1 ? -1 : 1;
}

} // namespace XmlSerialization::Cache
