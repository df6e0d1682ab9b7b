/*
 * Saves registered objects as an XML tree and fills objects from one, guided by their reflected
 * properties. Both directions turn a class into a cached description and walk its used properties:
 * plain values go through scalarText or scalarValue, while objects and arrays recurse with a
 * growing depth. Writing keeps the path of objects in progress in mWriting to detect cycles.
 * Reading creates each nested object in createFor, attaches it to its owner and then fills it. The
 * cache is shared by both directions, and it is also where class names found in a file are looked
 * up, so subclasses must be known before they are read.
 */
#include "xmlser/XmlSerializer.h"

#include "xmlser/UnreadElements.h"

#include "platform/NumberConversion.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace XmlSerialization {

using Reflection::Kind;
using Reflection::ObjectPtr;
using Reflection::PropertyInfo;
using Reflection::Reflectable;

using NumberConversion::CLong;
using NumberConversion::TruncatedToInt64;
using NumberConversion::Val;

namespace {

const QString kNotSerializable =
    QStringLiteral("Class is not serializable, default constructor might be missing");
// SerializeClass writes this attribute and createFor reads it back; existing files depend on the
// spelling.
const QString kTypeAttribute = QStringLiteral("Type");

// Writing, reading and the search for unread elements all take the name from here, so a renamed
// property is found again under the name it was saved with.
QString elementName(const Cache::PropertyDescriptor& descriptor, const PropertyInfo& property)
{
    return descriptor.PropertyRename.isEmpty() ? property.name : descriptor.PropertyRename;
}

// Keeps a long text from filling an error message: 41 characters or more are cut to the first 40
// and three dots.
QString printable(const QString& text)
{
    return text.size() > 40 ? text.left(40) + QStringLiteral("...") : text;
}

[[noreturn]] void badNumber(const QString& text)
{
    throw SerializationException(QStringLiteral("Number"), ErrorNumber::BadNumber,
                                 QStringLiteral("Not a number: \"") + printable(text) + QStringLiteral("\""));
}

// Clamps rather than wraps: 3000000000 becomes 2147483647, where a bare cast would give
// -1294967296.
qint32 toInt32(qint64 value)
{
    return static_cast<qint32>(
        std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// The nearest Single; beyond its range an infinity of the sign.
float toSingle(double value)
{
    // C++ leaves the conversion of a finite double beyond float's range undefined, so that case is
    // settled before the cast: 1e39 gives infinity and -1e39 minus infinity. Infinities and NaN go
    // through the cast unchanged.
    if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

template <class F> QString floatText(F value)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same value of
    // type F. That is why this is a template: 0.1 held as a float gives "0.1", but widened to
    // double first it would give "0.10000000149011612".
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QString::number(static_cast<double>(value), 'g', 17);
    return QString::fromLatin1(buffer, ptr - buffer);
}

// Pads to at least two digits and never cuts: 7 gives "07" and 123 gives "123".
QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Adds where a conversion failed to its message.
template <class F> auto withContext(const QString& className, const PropertyInfo& property, F&& convert)
{
    // The value conversions know neither class nor property. Their error number is kept, so
    // callers can still tell the cases apart, and the names are added in a new exception.
    try {
        return convert();
    } catch (const ::SerializationException& e) {
        throw SerializationException(className, e.errorNumber(),
                                     QStringLiteral("Property ") + property.name + QStringLiteral(": ") +
                                         e.message());
    }
}

// The index is a position in the property list of the item's own class, so a descriptor must be
// used with the item it came from. The result refers into that list and is not a copy.
const PropertyInfo& propertyAt(const Cache::CacheItem& item, const Cache::PropertyDescriptor& descriptor)
{
    const auto& properties = item.Type->properties();
    if (descriptor.PropertyIndex < 0 || descriptor.PropertyIndex >= static_cast<qint64>(properties.size()))
        throw OutOfBoundsException(QStringLiteral("Property index out of range in ") + item.Name);
    return properties[static_cast<size_t>(descriptor.PropertyIndex)];
}

// Notes each child element of a record's element that names none of the record's properties.
void noteUnreadElements(const Cache::CacheItem& item, const XmlNode& element, UnreadElements& record)
{
    for (qsizetype i = 0; i < element.ChildCount(); ++i) {
        const XmlNode* child = element.Child(i);
        if (!child->isElement())
            continue;
        bool read = false;
        // Compares exactly, letter case included, as FindNode does. An element whose name differs
        // in case alone is therefore noted here, and its property counts as missing.
        for (const Cache::PropertyDescriptor& descriptor : item.UsedProperties)
            if (child->Name() == elementName(descriptor, propertyAt(item, descriptor))) {
                read = true;
                break;
            }
        if (!read)
            record.unreadElements.append(child->Name());
    }
}

// Takes the object off the path on each way out of SerializeClass, exceptions included. It must be
// created right after the push, since it removes the last entry whatever that is.
struct WritingGuard
{
    std::vector<const Reflectable*>& path;
    ~WritingGuard() { path.pop_back(); }
};

} // namespace

// The root is written without a "Type" attribute, because the caller of DeSerialize supplies the
// object and so its class is already known.
std::unique_ptr<XmlDocument> XmlSerializer::Serialize(const Reflectable* object, const QString& rootName)
{
    if (!object)
        throw NilObjectException(QStringLiteral("Cannot serialize a missing object"));
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = document->AppendChild(XmlDocument::CreateElement(rootName));
    mWriting.clear();
    SerializeClass(object, root, false, 0);
    return document;
}

// Fills the caller's object in place. Properties are set one after another, so an exception
// halfway leaves the ones already read in the object. The root's name is compared ignoring letter
// case, unlike the names of property elements.
void XmlSerializer::DeSerialize(Reflectable* object, const QString& rootName, const XmlDocument* document)
{
    if (!document || !document->DocumentElement())
        throw NilObjectException(QStringLiteral("XML document has no root element"));
    XmlNode* root = document->DocumentElement();
    if (root->Name().compare(rootName, Qt::CaseInsensitive) != 0) {
        if (!object)
            throw NilObjectException(QStringLiteral("Cannot deserialize into a missing object"));
        const auto type = Reflection::typeOf(*object);
        throw SerializationException(type ? type->name() : QString::fromLatin1(typeid(*object).name()),
                                     ErrorNumber::WrongRoot,
                                     QStringLiteral("Expected different XML root. Expected root: ") +
                                         rootName + QStringLiteral(" but got: ") + root->Name());
    }
    DeSerializeClass(object, root, 0);
}

// A class named by a "Type" attribute is looked up in the cache alone, so subclasses that may
// occur in a file have to be added before reading unless they were described earlier. An entry
// already present under the short name stays as it is.
void XmlSerializer::AddKnownClass(const std::shared_ptr<const Reflection::ClassInfo>& type)
{
    if (!type || cache.contains(type->name()))
        return;
    auto item = std::make_shared<Cache::CacheItem>(type->name());
    item->AddClass(type);
    cache.insert(type->name(), item);
    // The writer names a class inside a module by its full name; register that too so such a
    // class can be read back from a "Type" attribute.
    if (type->fullName() != type->name() && !cache.contains(type->fullName()))
        cache.insert(type->fullName(), item);
}

// The description stays owned by the cache; the caller gets a plain pointer, or null for a name
// that was not described yet.
const Cache::CacheItem* XmlSerializer::cachedDescription(const QString& name) const
{
    auto it = cache.constFind(name);
    return it == cache.constEnd() ? nullptr : it->get();
}

// Goes by the object's actual class, not the declared class of the property that holds it, so a
// subclass is saved with its own properties. Both directions pass through here, which makes it the
// one place where unregistered and non-serializable classes are refused.
std::shared_ptr<Cache::CacheItem> XmlSerializer::describe(const Reflectable& object)
{
    const auto type = Reflection::typeOf(object);
    if (!type)
        throw SerializationException(QString::fromLatin1(typeid(object).name()), ErrorNumber::NotSerializable,
                                     QStringLiteral("Class is not registered for saving"));
    auto item = describeByName(type->fullName(), type);
    if (!item->IsSerializable())
        throw SerializationException(item->Name, ErrorNumber::NotSerializable, kNotSerializable);
    return item;
}

std::shared_ptr<Cache::CacheItem>
XmlSerializer::describeByName(const QString& name, const std::shared_ptr<const Reflection::ClassInfo>& type)
{
    // The name alone decides: when it is cached, the type passed in is not looked at. The class's
    // properties are thus analysed once per name, however many objects are read or written.
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    auto item = std::make_shared<Cache::CacheItem>(name);
    item->AddClass(type);
    cache.insert(name, item);
    return item;
}

void XmlSerializer::SerializeClass(const Reflectable* object, XmlNode* element, bool polymorphic, int depth)
{
    if (!object)
        throw NilObjectException(QStringLiteral("Cannot serialize a missing object"));
    const auto type = Reflection::typeOf(*object);
    const QString className = type ? type->fullName() : QString::fromLatin1(typeid(*object).name());
    // The root has depth 0, so a path may hold kMaxObjectDepth + 1 objects. The limit bounds the
    // recursion, which takes stack for each level.
    if (depth > kMaxObjectDepth)
        throw SerializationException(
            className, ErrorNumber::NestingTooDeep,
            QStringLiteral("Objects are nested deeper than %1 levels").arg(kMaxObjectDepth));
    // Just the objects on the path from the root to here are compared. If A holds B and B holds A,
    // the path is A, B when A comes up again, and that is refused. If A holds B in two properties,
    // B has left the path before the second one, so it is written twice and becomes two objects
    // when read.
    for (const Reflectable* active : mWriting)
        if (active == object)
            throw SerializationException(className, ErrorNumber::CycleInObjectGraph,
                                         QStringLiteral("Object graph leads back to an object of class ") +
                                             className + QStringLiteral(" that is being written"));
    mWriting.push_back(object);
    WritingGuard guard{mWriting};

    // This is the full class name; AddKnownClass registers a class under that name as well, so
    // createFor can find it.
    if (polymorphic)
        element->SetAttribute(kTypeAttribute, className);
    const auto item = describe(*object);
    if (item->Count() == 0)
        return;
    for (const Cache::PropertyDescriptor& descriptor : item->UsedProperties) {
        const PropertyInfo& property = propertyAt(*item, descriptor);
        XmlNode* propertyElement =
            element->AppendChild(XmlDocument::CreateElement(elementName(descriptor, property)));
        if (property.isArray) {
            SerializeArray(propertyElement, *object, *item, property, descriptor.ArrayElementName,
                           descriptor.Polymorphic, depth);
            continue;
        }
        switch (property.kind) {
        case Kind::Object:
            // A null object leaves the property's element without children, which
            // DeSerializeObjectProperty reads back as null.
            if (ObjectPtr value = property.getObject(*object))
                SerializeClass(value.get(), propertyElement, descriptor.Polymorphic, depth + 1);
            break;
        case Kind::Other:
            break;
        default:
            propertyElement->AppendChild(
                XmlDocument::CreateTextNode(scalarText(property, property.get(*object), item->Name)));
            break;
        }
    }
}

void XmlSerializer::SerializeArray(XmlNode* parent, const Reflectable& owner,
                                   const Cache::CacheItem& ownerItem, const PropertyInfo& property,
                                   QString itemName, bool polymorphic, int depth)
{
    // DeSerializeArray falls back to the same name; the two must stay equal, or saved items would
    // be skipped on reading.
    if (itemName.isEmpty())
        itemName = QStringLiteral("Value");
    if (property.kind == Kind::Other)
        return;
    for (qsizetype i = 0; i < property.count(owner); ++i) {
        XmlNode* itemElement = parent->AppendChild(XmlDocument::CreateElement(itemName));
        if (property.kind == Kind::Object) {
            const ObjectPtr value = property.objectItem(owner, i);
            // A null item raises NilObjectException in SerializeClass: unlike an object property,
            // an array has no written form for a missing object.
            SerializeClass(value.get(), itemElement, polymorphic, depth + 1);
        } else {
            itemElement->AppendChild(
                XmlDocument::CreateTextNode(scalarText(property, property.item(owner, i), ownerItem.Name)));
        }
    }
}

QString XmlSerializer::scalarText(const PropertyInfo& property, const QVariant& value,
                                  const QString& ownerName)
{
    // Each case here has its counterpart in scalarValue, so a change to one text form needs the
    // matching change there.
    switch (property.kind) {
    case Kind::Int32:
        return QString::number(value.toInt());
    case Kind::Int64:
    case Kind::Enum:
        return QString::number(value.toLongLong());
    case Kind::Boolean:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Single:
        return floatText(value.value<float>());
    case Kind::Double:
        return floatText(value.toDouble());
    case Kind::DateTime:
        return DateToXmlString(value.toDateTime());
    case Kind::Color:
        return ColorToXmlString(value.value<quint32>());
    case Kind::String: {
        const QString text = value.toString();
        // Tested while the property is still known, so the message can name it. The position
        // counts UTF-16 units from zero: "abc" followed by character 1 is reported as U+0001 at
        // position 3.
        const qsizetype bad = XmlSerializer::firstUnwritableCharacter(text);
        if (bad >= 0)
            throw SerializationException(
                ownerName, ErrorNumber::UnwritableText,
                QStringLiteral(
                    "Property %1 holds a character that an XML file cannot store (U+%2 at position %3)")
                    .arg(property.name)
                    .arg(text.at(bad).unicode(), 4, 16, QLatin1Char('0'))
                    .arg(bad));
        return text;
    }
    default:
        return {};
    }
}

// Walks the properties of the class rather than the elements of the file, so setters run in the
// order of UsedProperties whatever order the file has. A property without an element keeps the
// value the object already had, unless it is required or ThrowIfMissingProperty is set.
void XmlSerializer::DeSerializeClass(Reflectable* object, XmlNode* element, int depth)
{
    if (!object)
        throw NilObjectException(QStringLiteral("Cannot deserialize into a missing object"));
    const auto item = describe(*object);
    if (depth > kMaxObjectDepth)
        throw SerializationException(
            item->Name, ErrorNumber::NestingTooDeep,
            QStringLiteral("Objects are nested deeper than %1 levels").arg(kMaxObjectDepth));
    // Done before the test for an empty property list, so a record without used properties still
    // learns of every child element.
    if (auto* unread = dynamic_cast<UnreadElements*>(object))
        noteUnreadElements(*item, *element, *unread);
    if (item->Count() < 1)
        return;
    for (size_t i = 0; i < item->UsedProperties.size(); ++i) {
        const Cache::PropertyDescriptor descriptor = item->UsedProperties[i];
        const PropertyInfo& property = propertyAt(*item, descriptor);
        XmlNode* propertyElement = FindNode(element, elementName(descriptor, property));
        if (!propertyElement) {
            if (ThrowIfMissingProperty || descriptor.Required)
                throw SerializationException(
                    item->Name, ErrorNumber::MissingProperty,
                    QStringLiteral("Expected property missing from the serialized data: ") + property.name);
            continue;
        }
        if (property.isArray) {
            DeSerializeArray(propertyElement, *object, property, descriptor.ArrayElementName, descriptor,
                             depth);
            continue;
        }
        switch (property.kind) {
        case Kind::Object:
            DeSerializeObjectProperty(*object, *item, property, descriptor, propertyElement, depth);
            break;
        case Kind::Other:
            break;
        default: {
            const QString text = NodeValue(propertyElement);
            property.set(*object,
                         withContext(item->Name, property, [&] { return scalarValue(property, text); }));
            break;
        }
        }
    }
}

QVariant XmlSerializer::scalarValue(const PropertyInfo& property, const QString& text)
{
    // A number is read as Val or CLong reads it: a text that is no number gives what they give.
    switch (property.kind) {
    case Kind::Int32:
        return QVariant::fromValue(toInt32(TruncatedToInt64(Val(text))));
    case Kind::Int64:
        return QVariant::fromValue(CLong(text));
    case Kind::Enum:
        // Enumerations are written as 32-bit integers.
        return QVariant::fromValue(qint64(toInt32(TruncatedToInt64(Val(text)))));
    case Kind::Boolean:
        // Whatever is not "True" in some letter case reads as false, "1" and an empty text among
        // them.
        return QVariant(text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    case Kind::String:
        return QVariant(text);
    case Kind::Single:
        return QVariant::fromValue(toSingle(Val(text)));
    case Kind::Double:
        return QVariant(Val(text));
    case Kind::DateTime:
        return QVariant(DateFromXmlString(text));
    case Kind::Color:
        return QVariant::fromValue(ColorFromXmlString(text));
    default:
        return {};
    }
}

void XmlSerializer::DeSerializeObjectProperty(Reflectable& owner, const Cache::CacheItem& ownerItem,
                                              const PropertyInfo& property,
                                              const Cache::PropertyDescriptor& descriptor, XmlNode* element,
                                              int depth)
{
    // Children decide, not attributes: an element with nothing but a "Type" attribute gives null.
    // Whitespace counts as a child, since the parser keeps it as a text node.
    if (element->ChildCount() == 0) {
        property.setObject(owner, nullptr);
        return;
    }
    ObjectPtr created = createFor(owner, ownerItem.Name, property, descriptor, *element);
    property.setObject(owner, created);
    // The object is attached first and then fetched back through the getter, so the one that gets
    // filled is the one the owner really holds. A getter that gives null ends in
    // NilObjectException.
    DeSerializeClass(property.getObject(owner).get(), element, depth + 1);
}

// Settles the class first, from the file for a polymorphic property and from the declaration
// otherwise, then makes the object by factory or default constructor, and last checks that it
// fits. The caller gets a non-null object with none of its saved properties read yet.
ObjectPtr XmlSerializer::createFor(Reflectable& owner, const QString& errorClassName,
                                   const PropertyInfo& property, const Cache::PropertyDescriptor& descriptor,
                                   const XmlNode& element)
{
    QString typeName;
    std::shared_ptr<Cache::CacheItem> item;
    if (descriptor.Polymorphic) {
        typeName = element.GetAttribute(kTypeAttribute);
        if (typeName.isEmpty())
            throw SerializationException(errorClassName, ErrorNumber::MissingTypeInfo,
                                         QStringLiteral("Expected extra type info on: ") + property.name);
        // The file can name just those classes that are in the cache; any other name is refused
        // before an object is made.
        auto it = cache.constFind(typeName);
        if (it == cache.constEnd())
            throw SerializationException(
                errorClassName, ErrorNumber::UnknownClass,
                QStringLiteral("Polymorphic class needs to be added as known class: ") + typeName);
        item = *it;
    } else {
        const auto declared = property.declaredClass ? property.declaredClass() : nullptr;
        if (!declared)
            throw SerializationException(errorClassName, ErrorNumber::NotSerializable,
                                         QStringLiteral("Class of property ") + property.name +
                                             QStringLiteral(" is not registered for saving"));
        typeName = declared->name();
        item = describeByName(typeName, declared);
    }

    ObjectPtr object;
    if (descriptor.HasCustomFactory) {
        // The factory receives the class name settled above, which for a polymorphic property is
        // the text from the file.
        object = CreateByFactory(property.name, owner, descriptor.CustomFactoryName, typeName);
        if (!object)
            throw SerializationException(property.name, ErrorNumber::FactoryGaveNoObject,
                                         QStringLiteral("Custom class factory gave no object: ") +
                                             descriptor.CustomFactoryName);
    } else {
        // The constructor without arguments is looked up in the class's list: without one, its
        // position lies outside it.
        if (!item->Type || !item->Type->hasDefaultConstructor())
            throw OutOfBoundsException(QStringLiteral("Class ") + item->Name +
                                       QStringLiteral(" has no constructor without arguments"));
        object = item->Type->create();
    }
    // Comes after creation because a factory is free to return another class than the one it was
    // asked for. It must precede the setter or append in the callers, which rely on a fitting
    // object.
    if (!property.accepts(*object)) {
        const auto made = Reflection::typeOf(*object);
        throw SerializationException(errorClassName, ErrorNumber::ClassDoesNotFit,
                                     QStringLiteral("Class ") + (made ? made->fullName() : typeName) +
                                         QStringLiteral(" does not fit property ") + property.name);
    }
    return object;
}

// Adds the items in file order; no step here empties the array first.
void XmlSerializer::DeSerializeArray(XmlNode* element, Reflectable& owner, const PropertyInfo& property,
                                     QString itemName, const Cache::PropertyDescriptor& descriptor, int depth)
{
    if (itemName.isEmpty())
        itemName = QStringLiteral("Value");
    if (property.kind == Kind::Other)
        return;
    const auto ownerType = Reflection::typeOf(owner);
    const QString ownerName = ownerType ? ownerType->fullName() : property.name;
    auto* unread = dynamic_cast<UnreadElements*>(&owner);
    for (qsizetype i = 0; i < element->ChildCount(); ++i) {
        XmlNode* child = element->Child(i);
        // Indented files have whitespace text between the items, and comments may stand there too;
        // neither is an item.
        if (!child->isElement())
            continue;
        // Item names ignore letter case, while FindNode matches the array's own element exactly.
        if (child->Name().compare(itemName, Qt::CaseInsensitive) != 0) {
            if (unread)
                unread->unreadElements.append(element->Name() + QLatin1Char('/') + child->Name());
            continue;
        }
        if (property.kind != Kind::Object) {
            const QString text = NodeValue(child);
            property.append(owner,
                            withContext(ownerName, property, [&] { return scalarValue(property, text); }));
            continue;
        }
        // An item without children still becomes an object with its default values, whereas an
        // empty element of an object property means null.
        ObjectPtr created = createFor(owner, property.name, property, descriptor, *child);
        property.appendObject(owner, created);
        DeSerializeClass(created.get(), child, depth + 1);
    }
}

// Runs the first method of the owner's class whose name matches, ignoring letter case. An owner
// that is not registered and a name that is not found both end in NoFactory; a null result is
// passed on, and createFor rejects it.
ObjectPtr XmlSerializer::CreateByFactory(const QString& propertyName, Reflectable& owner,
                                         const QString& factoryName, const QString& className)
{
    const auto type = Reflection::typeOf(owner);
    if (type)
        for (const Reflection::MethodInfo& method : type->methods())
            if (method.name.compare(factoryName, Qt::CaseInsensitive) == 0)
                return method.invoke(owner, className);
    throw SerializationException(propertyName, ErrorNumber::NoFactory,
                                 QStringLiteral("Could not run custom class factory: ") + factoryName);
}

// Looks at direct children only and returns the first match, or null when there is none. A text
// node never matches, even if a property were named "#text".
XmlNode* XmlSerializer::FindNode(const XmlNode* node, const QString& name)
{
    if (!node)
        throw NilObjectException(QStringLiteral("Cannot look up an element in a missing node"));
    for (qsizetype i = 0; i < node->ChildCount(); ++i) {
        XmlNode* child = node->Child(i);
        if (child->isElement() && child->Name() == name)
            return child;
    }
    return nullptr;
}

// The parser joins adjacent pieces of text into one node, so the first child holds the whole text
// of an element that contains nothing else. An element without children gives an empty text.
QString XmlSerializer::NodeValue(const XmlNode* node)
{
    if (!node || !node->FirstChild())
        return {};
    return node->FirstChild()->Value();
}

qsizetype XmlSerializer::firstUnwritableCharacter(const QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20) {
            // Tab, line feed and carriage return are the control characters below 0x20 that XML
            // 1.0 allows.
            if (c != 0x9 && c != 0xA && c != 0xD)
                return i;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return i;
            // Steps over the second half of a valid pair: U+1F600 is D83D DE00 and takes two
            // positions. A low surrogate met by the branch below therefore has no partner.
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return i;
        }
    }
    return -1;
}

// Writes local date and time followed by the offset from UTC; fractions of a second are dropped.
// An invalid date gives an empty text, which DateFromXmlString turns back into an invalid date.
QString XmlSerializer::DateToXmlString(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    const qint64 offset = date.offsetFromUtc();
    // The sign is written separately, so hours and minutes come from the absolute value: an offset
    // of -12600 seconds gives 3 hours and 1800 / 60 = 30 minutes, hence "-03:30".
    const qint64 absolute = offset < 0 ? -offset : offset;
    const QDate day = date.date();
    const QTime time = date.time();
    return QString::number(day.year()) + QLatin1Char('-') + twoDigits(day.month()) + QLatin1Char('-') +
           twoDigits(day.day()) + QLatin1Char('T') + twoDigits(time.hour()) + QLatin1Char(':') +
           twoDigits(time.minute()) + QLatin1Char(':') + twoDigits(time.second()) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + twoDigits(absolute / 3600) +
           QLatin1Char(':') + twoDigits((absolute % 3600) / 60);
}

QDateTime XmlSerializer::DateFromXmlString(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The form is not tested: each field is read as Val reads it, a missing field is out of
    // bounds, and a field the date or the zone cannot take is an invalid argument.
    const QString zone = text.right(6);
    // The last six characters are the zone, as in "+05:30". A text of six characters or fewer
    // leaves the body empty; splitting that still yields one empty piece, so at(0) below is valid
    // and the missing time part raises OutOfBoundsException.
    const QString body = text.size() > 6 ? text.left(text.size() - 6) : QString();
    const QStringList halves = body.split(QLatin1Char('T'));
    auto piece = [&text](const QStringList& pieces, qsizetype index) -> const QString& {
        if (index >= pieces.size())
            throw OutOfBoundsException(
                QStringLiteral("Date text has no field %1 where it is expected: \"").arg(index + 1) +
                printable(text) + QStringLiteral("\""));
        return pieces.at(index);
    };
    const QStringList dateFields = halves.at(0).split(QLatin1Char('-'));
    const QStringList timeFields = piece(halves, 1).split(QLatin1Char(':'));
    const qint64 fields[] = {
        TruncatedToInt64(Val(piece(dateFields, 0))), TruncatedToInt64(Val(piece(dateFields, 1))),
        TruncatedToInt64(Val(piece(dateFields, 2))), TruncatedToInt64(Val(piece(timeFields, 0))),
        TruncatedToInt64(Val(piece(timeFields, 1))), TruncatedToInt64(Val(piece(timeFields, 2)))};
    // For "+05:30" this is 5 * 3600 + 30 * 60 = 19800 seconds. The sign is applied on the next
    // line, where anything but a minus counts as plus.
    const double zoneSeconds = Val(zone.mid(1, 2)) * 3600.0 + Val(zone.mid(4, 2)) * 60.0;
    const qint64 offset = (zone.at(0) == QLatin1Char('-') ? -1 : 1) * TruncatedToInt64(zoneSeconds);
    auto invalid = [&text]() {
        return InvalidArgumentException(QStringLiteral("Not a valid date and time: \"") + printable(text) +
                                        QStringLiteral("\""));
    };
    // Must come before the casts to int: 4294967297 would otherwise wrap to 1 and pass as a valid
    // month or day.
    for (const qint64 field : fields)
        if (field < std::numeric_limits<int>::min() || field > std::numeric_limits<int>::max())
            throw invalid();
    const QDate day{int(fields[0]), int(fields[1]), int(fields[2])};
    const QTime time{int(fields[3]), int(fields[4]), int(fields[5])};
    // The limit is 53940 seconds, or 14:59 either way; "+15:00" gives 54000 and is refused.
    if (!day.isValid() || !time.isValid() || std::abs(offset) > 14 * 3600 + 59 * 60)
        throw invalid();
    QDateTime result(day, time, Qt::OffsetFromUTC, int(offset));
    if (!result.isValid())
        throw invalid();
    return result;
}

QString XmlSerializer::ColorToXmlString(quint32 rgba)
{
    // Eight digits with leading zeros, because the reader goes by the length: 0xFF00 gives
    // "0000FF00".
    return QStringLiteral("%1").arg(rgba, 8, 16, QLatin1Char('0')).toUpper();
}

quint32 XmlSerializer::ColorFromXmlString(const QString& text)
{
    // A wrong length reads as 0 without an error, an empty element included; eight characters that
    // are not all hex digits raise BadNumber instead.
    if (text.size() != 8)
        return 0;
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    // toUInt would take a sign or "0x"; only hex digits are a colour.
    for (QChar c : text)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7f)
            ok = false;
    if (!ok)
        badNumber(text);
    return value;
}

} // namespace XmlSerialization
