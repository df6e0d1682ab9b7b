#pragma once

#include "platform/Reflection.h"
#include "xmlser/CacheItem.h"
#include "xmlser/SerializationException.h"
#include "xmlser/XmlDocument.h"

#include <QDateTime>
#include <QHash>

#include <memory>
#include <vector>

namespace XmlSerialization {

// Writes a tree of registered records to an XML document and reads it back by reflection.
// Each property is one element under its owner's element; arrays hold one item element per
// item; a polymorphic property names its object's class in a "Type" attribute. Only classes
// the registry knows are described, and a polymorphic element can only name a class registered
// with AddKnownClass, so a file can create nothing else. Elements that are no property or item
// are skipped; a record deriving from UnreadElements is told their names. One serializer serves one
// save or load.
//
// A saved record registers once, in the order its elements are written:
//     Reflection::ClassBuilder<RegexTreeNode>(QStringLiteral("RegexTreeNode"))
//         .property(QStringLiteral("name"), &RegexTreeNode::name)
//         .property(QStringLiteral("subExpressions"), &RegexTreeNode::subExpressions,
//                   {SerializeArrayElementName(QStringLiteral("RegexTreeNode"))})
//         .commit();
// Saving: Serialize(&state, root)->saveFile(path). Loading: XmlDocument::loadFile(path), then
// DeSerializeNew<State>(root, document.get()), adopting the result only when no exception came.
class XmlSerializer
{
public:
    // Objects nested deeper than this are refused on save and on load alike: both walks, and the
    // program's over the records they make, take one call per level, so a deeper tree could
    // exhaust a thread's stack.
    static constexpr int kMaxObjectDepth = 200;

    XmlSerializer() = default;

    // Writes object under a new root element of that name. A null object raises NilObjectException.
    std::unique_ptr<XmlDocument> Serialize(const Reflection::Reflectable* object, const QString& rootName);
    // Fills object from the document, whose root must bear rootName (letter case aside). A failure
    // leaves what was read so far in the object: callers read into a fresh object and adopt it.
    void DeSerialize(Reflection::Reflectable* object, const QString& rootName, const XmlDocument* document);
    // Reads the document into a new T, so a failure leaves every existing object as it was.
    template <class T> std::shared_ptr<T> DeSerializeNew(const QString& rootName, const XmlDocument* document)
    {
        auto object = std::make_shared<T>();
        DeSerialize(object.get(), rootName, document);
        return object;
    }
    // Registers a class that may stand in a polymorphic property, under its short name.
    void AddKnownClass(const std::shared_ptr<const Reflection::ClassInfo>& type);
    template <class T> void AddKnownClass() { AddKnownClass(Reflection::Registry::instance().find<T>()); }

    // Read only by the reader: a missing element of any property is then an error.
    bool ThrowIfMissingProperty = false;

    // The position of the first character XML 1.0 cannot hold, not even as a character reference
    // (most control characters, unpaired surrogates, U+FFFE and U+FFFF), or -1 when there is none.
    static qsizetype firstUnwritableCharacter(const QString& text);

    // "2024-03-07T09:05:03+01:00" in the date's own zone; an invalid date gives "".
    static QString DateToXmlString(const QDateTime& date);
    // "" gives an invalid date; a missing field raises OutOfBoundsException, one the date cannot take
    // InvalidArgumentException.
    static QDateTime DateFromXmlString(const QString& text);
    // Eight upper-case hex digits RRGGBBAA.
    static QString ColorToXmlString(quint32 rgba);
    // A text of another length than eight gives 0; other than hex digits raises BadNumber.
    static quint32 ColorFromXmlString(const QString& text);

    // The description cached under a class name, or null (for tests and diagnostics).
    const Cache::CacheItem* cachedDescription(const QString& name) const;

private:
    std::shared_ptr<Cache::CacheItem> describe(const Reflection::Reflectable& object);
    std::shared_ptr<Cache::CacheItem>
    describeByName(const QString& name, const std::shared_ptr<const Reflection::ClassInfo>& type);

    void SerializeClass(const Reflection::Reflectable* object, XmlNode* element, bool polymorphic, int depth);
    void SerializeArray(XmlNode* parent, const Reflection::Reflectable& owner,
                        const Cache::CacheItem& ownerItem, const Reflection::PropertyInfo& property,
                        QString itemName, bool polymorphic, int depth);
    void DeSerializeClass(Reflection::Reflectable* object, XmlNode* element, int depth);
    void DeSerializeArray(XmlNode* element, Reflection::Reflectable& owner,
                          const Reflection::PropertyInfo& property, QString itemName,
                          const Cache::PropertyDescriptor& descriptor, int depth);
    void DeSerializeObjectProperty(Reflection::Reflectable& owner, const Cache::CacheItem& ownerItem,
                                   const Reflection::PropertyInfo& property,
                                   const Cache::PropertyDescriptor& descriptor, XmlNode* element, int depth);
    // Makes one object for a property or array item from its element's "Type" or the declared class.
    Reflection::ObjectPtr createFor(Reflection::Reflectable& owner, const QString& errorClassName,
                                    const Reflection::PropertyInfo& property,
                                    const Cache::PropertyDescriptor& descriptor, const XmlNode& element);
    Reflection::ObjectPtr CreateByFactory(const QString& propertyName, Reflection::Reflectable& owner,
                                          const QString& factoryName, const QString& className);

    static XmlNode* FindNode(const XmlNode* node, const QString& name);
    static QString NodeValue(const XmlNode* node);
    static QString scalarText(const Reflection::PropertyInfo& property, const QVariant& value,
                              const QString& ownerName);
    static QVariant scalarValue(const Reflection::PropertyInfo& property, const QString& text);

    QHash<QString, std::shared_ptr<Cache::CacheItem>> cache;
    // Objects on the path being written, to refuse a graph that leads back into itself.
    std::vector<const Reflection::Reflectable*> mWriting;
};

} // namespace XmlSerialization
