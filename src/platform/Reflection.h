#pragma once

#include "platform/Color.h"
#include "platform/Exceptions.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

// A small reflection registry for the record classes that are saved. Each class registers its
// type name, its ordered properties (name, declared type, accessors, attributes), the methods a
// reader may call by name, and its factory. Nothing that is not registered here can be described
// or created from outside data.
namespace Reflection {

// Base of every registered class: it gives objects a run-time type and shared ownership.
class Reflectable
{
public:
    virtual ~Reflectable() = default;
};

using ObjectPtr = std::shared_ptr<Reflectable>;

// The declared kind of a property (for an array: of its items).
enum class Kind { Int32, Int64, Boolean, String, Single, Double, DateTime, Color, Object, Enum, Other };

// Colour values travel as 0xRRGGBBAA (alpha 0 = opaque). A colour type takes part by
// specialising this adapter with `static quint32 toRgba(const T&)` and `static T fromRgba(quint32)`.
template <class T> struct ColorAdapter;

template <> struct ColorAdapter<Color>
{
    static quint32 toRgba(const Color& color) { return color.rgba(); }
    static Color fromRgba(quint32 rgba) { return Color::fromRgba(rgba); }
};

struct Attribute
{
    QString name;
    QVariant value;
};

class ClassInfo;

// One property of a registered class. Scalar values travel in a QVariant whose payload depends on
// the kind: int, qint64, bool, QString, float, double, QDateTime (invalid = no date), quint32 rgba
// for colours and qint64 for enumerations. Objects travel as ObjectPtr.
class PropertyInfo
{
public:
    QString name;
    Kind kind = Kind::Other;
    bool isArray = false;
    // Short name of a scalar declared type, or of the item type for an array; for objects the
    // class is declaredClass().
    QString typeName;
    bool isPublic = true;
    bool canRead = true;
    bool canWrite = true;
    std::vector<Attribute> attributes;

    std::function<QVariant(const Reflectable&)> get;
    std::function<void(Reflectable&, const QVariant&)> set;

    std::function<ObjectPtr(const Reflectable&)> getObject;
    std::function<void(Reflectable&, ObjectPtr)> setObject;
    // True when an object is of the declared class (or of the item class of an array).
    std::function<bool(const Reflectable&)> accepts;
    // The declared class (or item class); empty when it is not registered.
    std::function<std::shared_ptr<const ClassInfo>()> declaredClass;

    std::function<qsizetype(const Reflectable&)> count;
    std::function<QVariant(const Reflectable&, qsizetype)> item;
    std::function<ObjectPtr(const Reflectable&, qsizetype)> objectItem;
    std::function<void(Reflectable&, const QVariant&)> append;
    std::function<void(Reflectable&, ObjectPtr)> appendObject;
};

// A method callable by name with one text argument that returns a new object (a factory).
struct MethodInfo
{
    QString name;
    std::function<ObjectPtr(Reflectable&, const QString&)> invoke;
};

class ClassInfo
{
public:
    ClassInfo(QString fullName, std::type_index type);

    // The dotted name with its enclosing modules, and its last component.
    const QString& fullName() const { return mFullName; }
    const QString& name() const { return mName; }
    std::type_index type() const { return mType; }

    const std::vector<PropertyInfo>& properties() const { return mProperties; }
    const std::vector<MethodInfo>& methods() const { return mMethods; }

    bool hasDefaultConstructor() const { return static_cast<bool>(mFactory); }
    // A new instance; throws UnsupportedOperationException when the class has no factory.
    ObjectPtr create() const;

    std::vector<PropertyInfo> mProperties;
    std::vector<MethodInfo> mMethods;
    std::function<ObjectPtr()> mFactory;

private:
    QString mFullName;
    QString mName;
    std::type_index mType;
};

class Registry
{
public:
    static Registry& instance();

    // The first registration of a type or a full name stays.
    void add(std::shared_ptr<const ClassInfo> info);
    std::shared_ptr<const ClassInfo> find(std::type_index type) const;
    std::shared_ptr<const ClassInfo> findByFullName(const QString& fullName) const;

    template <class T> std::shared_ptr<const ClassInfo> find() const
    {
        return find(std::type_index(typeid(T)));
    }

private:
    Registry() = default;
    struct Data;
    std::shared_ptr<Data> data() const;
};

// The run-time class of an object; empty when that class is not registered.
std::shared_ptr<const ClassInfo> typeOf(const Reflectable& object);

// Whether two objects are of one registered class and every property holds the same value, the
// objects they hold compared the same way, however deep. What a writer of the registered
// properties makes of the two is then the same. An unregistered class is never the same.
bool sameValues(const Reflectable& first, const Reflectable& second);

namespace detail {

template <class V, class = void> struct IsColor : std::false_type
{
};
template <class V>
struct IsColor<V, std::void_t<decltype(ColorAdapter<V>::toRgba(std::declval<const V&>()))>> : std::true_type
{
};

template <class V> struct IsSharedPtr : std::false_type
{
};
template <class U> struct IsSharedPtr<std::shared_ptr<U>> : std::true_type
{
    using Element = U;
};

template <class V> struct IsSequence : std::false_type
{
};
template <class U> struct IsSequence<std::vector<U>> : std::true_type
{
    using Element = U;
};
template <class U> struct IsSequence<QList<U>> : std::true_type
{
    using Element = U;
};

// Scalar kinds, their type names and their conversion to and from the QVariant payload.
template <class V> struct Scalar
{
    static constexpr Kind kind()
    {
        if constexpr (std::is_same_v<V, bool>)
            return Kind::Boolean;
        else if constexpr (std::is_same_v<V, qint32>)
            return Kind::Int32;
        else if constexpr (std::is_same_v<V, qint64> || std::is_same_v<V, long>)
            return Kind::Int64;
        else if constexpr (std::is_same_v<V, QString>)
            return Kind::String;
        else if constexpr (std::is_same_v<V, float>)
            return Kind::Single;
        else if constexpr (std::is_same_v<V, double>)
            return Kind::Double;
        else if constexpr (std::is_same_v<V, QDateTime>)
            return Kind::DateTime;
        else if constexpr (IsColor<V>::value)
            return Kind::Color;
        else if constexpr (std::is_enum_v<V>)
            return Kind::Enum;
        else
            return Kind::Other;
    }

    static QString typeName()
    {
        switch (kind()) {
        case Kind::Boolean:
            return QStringLiteral("Boolean");
        case Kind::Int32:
            return QStringLiteral("Int32");
        case Kind::Int64:
            return QStringLiteral("Int64");
        case Kind::String:
            return QStringLiteral("String");
        case Kind::Single:
            return QStringLiteral("Single");
        case Kind::Double:
            return QStringLiteral("Double");
        case Kind::DateTime:
            return QStringLiteral("DateTime");
        case Kind::Color:
            return QStringLiteral("Color");
        case Kind::Enum:
            return QStringLiteral("Enumeration");
        default:
            return QString::fromLatin1(typeid(V).name());
        }
    }

    static QVariant toVariant(const V& value)
    {
        if constexpr (std::is_same_v<V, long>)
            return QVariant::fromValue(static_cast<qint64>(value));
        else if constexpr (IsColor<V>::value)
            return QVariant::fromValue(static_cast<quint32>(ColorAdapter<V>::toRgba(value)));
        else if constexpr (std::is_enum_v<V>)
            return QVariant::fromValue(static_cast<qint64>(value));
        else if constexpr (kind() == Kind::Other)
            return {};
        else
            return QVariant::fromValue(value);
    }

    static V fromVariant(const QVariant& value)
    {
        if constexpr (std::is_same_v<V, long>)
            return static_cast<long>(value.value<qint64>());
        else if constexpr (IsColor<V>::value)
            return ColorAdapter<V>::fromRgba(value.value<quint32>());
        else if constexpr (std::is_enum_v<V>)
            return static_cast<V>(value.value<qint64>());
        else if constexpr (kind() == Kind::Other)
            return V{};
        else
            return value.value<V>();
    }
};

template <class T> T& cast(Reflectable& object)
{
    auto* typed = dynamic_cast<T*>(&object);
    if (!typed)
        throw IllegalCastException(QStringLiteral("Object is not of the class that owns the property"));
    return *typed;
}

template <class T> const T& cast(const Reflectable& object)
{
    auto* typed = dynamic_cast<const T*>(&object);
    if (!typed)
        throw IllegalCastException(QStringLiteral("Object is not of the class that owns the property"));
    return *typed;
}

template <class U> std::shared_ptr<U> castObject(const ObjectPtr& object, const QString& property)
{
    if (!object)
        return {};
    auto typed = std::dynamic_pointer_cast<U>(object);
    if (!typed)
        throw IllegalCastException(QStringLiteral("Object does not fit the property ") + property);
    return typed;
}

template <class U> void describeObjectClass(PropertyInfo& info)
{
    static_assert(std::is_base_of_v<Reflectable, U>, "object properties hold Reflectable records");
    info.kind = Kind::Object;
    info.accepts = [](const Reflectable& object) { return dynamic_cast<const U*>(&object) != nullptr; };
    info.declaredClass = [] { return Registry::instance().find<U>(); };
    info.typeName = QString::fromLatin1(typeid(U).name());
}

} // namespace detail

// Builds the description of one class and adds it to the registry with commit().
template <class T> class ClassBuilder
{
public:
    // typeName: the dotted full name; its last component is the short name.
    explicit ClassBuilder(const QString& typeName)
        : mInfo(std::make_shared<ClassInfo>(typeName, std::type_index(typeid(T))))
    {
        static_assert(std::is_base_of_v<Reflectable, T>, "registered classes derive from Reflectable");
        if constexpr (std::is_default_constructible_v<T>)
            mInfo->mFactory = [] { return std::static_pointer_cast<Reflectable>(std::make_shared<T>()); };
    }

    ClassBuilder& noDefaultConstructor()
    {
        mInfo->mFactory = nullptr;
        return *this;
    }

    ClassBuilder& factory(std::function<std::shared_ptr<T>()> make)
    {
        mInfo->mFactory = [make] { return std::static_pointer_cast<Reflectable>(make()); };
        return *this;
    }

    // A property stored in a data member of T (or of a base of T).
    template <class V, class C>
    ClassBuilder& property(const QString& name, V C::*member, std::vector<Attribute> attributes = {})
    {
        static_assert(std::is_base_of_v<C, T>, "the member belongs to the registered class");
        if constexpr (detail::IsSequence<V>::value) {
            // Items are reached in place, so long arrays are not copied per item.
            PropertyInfo info;
            info.name = name;
            info.attributes = std::move(attributes);
            describeSequence<V>(
                info, [member](const T& object) -> const V& { return object.*member; },
                [member](T& object) -> V* { return &(object.*member); });
            mInfo->mProperties.push_back(std::move(info));
            return *this;
        }
        return property<V>(
            name, [member](const T& object) -> V { return object.*member; },
            [member](T& object, V value) { object.*member = std::move(value); }, std::move(attributes));
    }

    // A property read and written through accessors; a property without a setter is listed
    // but cannot be written.
    template <class V>
    ClassBuilder& property(const QString& name, std::function<V(const T&)> getter,
                           std::function<void(T&, V)> setter, std::vector<Attribute> attributes = {})
    {
        PropertyInfo info;
        info.name = name;
        info.attributes = std::move(attributes);
        info.canWrite = static_cast<bool>(setter);
        describe<V>(info, std::move(getter), std::move(setter));
        mInfo->mProperties.push_back(std::move(info));
        return *this;
    }

    // A property listed for reflection but not public: it never takes part in saving.
    template <class V, class C> ClassBuilder& privateProperty(const QString& name, V C::*member)
    {
        property(name, member);
        mInfo->mProperties.back().isPublic = false;
        return *this;
    }

    template <class R>
    ClassBuilder& method(const QString& name, std::function<std::shared_ptr<R>(T&, const QString&)> call)
    {
        mInfo->mMethods.push_back({name, [call](Reflectable& owner, const QString& argument) {
                                       return std::static_pointer_cast<Reflectable>(
                                           call(detail::cast<T>(owner), argument));
                                   }});
        return *this;
    }

    std::shared_ptr<const ClassInfo> info() const { return mInfo; }

    // Adds the description to the shared registry; returns it.
    std::shared_ptr<const ClassInfo> commit()
    {
        Registry::instance().add(mInfo);
        return Registry::instance().find<T>();
    }

private:
    // reader gives the sequence; writer gives it for appending in place, or null.
    template <class V, class Reader, class Writer>
    void describeSequence(PropertyInfo& info, Reader reader, Writer writer)
    {
        using E = typename detail::IsSequence<V>::Element;
        info.isArray = true;
        info.count = [reader](const Reflectable& o) {
            return static_cast<qsizetype>(reader(detail::cast<T>(o)).size());
        };
        auto itemAt = [reader](const Reflectable& o, qsizetype i) -> E {
            auto&& sequence = reader(detail::cast<T>(o));
            if (i < 0 || i >= static_cast<qsizetype>(sequence.size()))
                throw OutOfBoundsException(QStringLiteral("Array index out of range"));
            return sequence[i];
        };
        const QString name = info.name;
        if constexpr (detail::IsSharedPtr<E>::value) {
            using U = typename detail::IsSharedPtr<E>::Element;
            detail::describeObjectClass<U>(info);
            info.objectItem = [itemAt](const Reflectable& o, qsizetype i) -> ObjectPtr {
                return itemAt(o, i);
            };
            info.appendObject = [writer, name](Reflectable& o, ObjectPtr object) {
                V* sequence = writer(detail::cast<T>(o));
                if (!sequence)
                    throw UnsupportedOperationException(QStringLiteral("Property cannot be written: ") +
                                                        name);
                sequence->push_back(detail::castObject<U>(object, name));
            };
        } else {
            info.kind = detail::Scalar<E>::kind();
            info.typeName = detail::Scalar<E>::typeName();
            info.item = [itemAt](const Reflectable& o, qsizetype i) {
                return detail::Scalar<E>::toVariant(itemAt(o, i));
            };
            info.append = [writer, name](Reflectable& o, const QVariant& value) {
                V* sequence = writer(detail::cast<T>(o));
                if (!sequence)
                    throw UnsupportedOperationException(QStringLiteral("Property cannot be written: ") +
                                                        name);
                sequence->push_back(detail::Scalar<E>::fromVariant(value));
            };
        }
    }

    template <class V>
    void describe(PropertyInfo& info, std::function<V(const T&)> getter, std::function<void(T&, V)> setter)
    {
        if constexpr (detail::IsSequence<V>::value) {
            // Accessor-based arrays are read as a copy and written back whole.
            describeSequence<V>(
                info, [getter](const T& object) -> V { return getter(object); },
                [](T&) -> V* { return nullptr; });
            if (setter) {
                using E = typename detail::IsSequence<V>::Element;
                auto appendItem = [getter, setter](T& owner, E itemValue) {
                    V sequence = getter(owner);
                    sequence.push_back(std::move(itemValue));
                    setter(owner, std::move(sequence));
                };
                if constexpr (detail::IsSharedPtr<E>::value) {
                    using U = typename detail::IsSharedPtr<E>::Element;
                    const QString name = info.name;
                    info.appendObject = [appendItem, name](Reflectable& o, ObjectPtr object) {
                        appendItem(detail::cast<T>(o), detail::castObject<U>(object, name));
                    };
                } else {
                    info.append = [appendItem](Reflectable& o, const QVariant& value) {
                        appendItem(detail::cast<T>(o), detail::Scalar<E>::fromVariant(value));
                    };
                }
            }
        } else if constexpr (detail::IsSharedPtr<V>::value) {
            using U = typename detail::IsSharedPtr<V>::Element;
            detail::describeObjectClass<U>(info);
            info.getObject = [getter](const Reflectable& o) -> ObjectPtr {
                return getter(detail::cast<T>(o));
            };
            if (setter) {
                const QString name = info.name;
                info.setObject = [setter, name](Reflectable& o, ObjectPtr object) {
                    setter(detail::cast<T>(o), detail::castObject<U>(object, name));
                };
            }
        } else {
            info.kind = detail::Scalar<V>::kind();
            info.typeName = detail::Scalar<V>::typeName();
            info.get = [getter](const Reflectable& o) {
                return detail::Scalar<V>::toVariant(getter(detail::cast<T>(o)));
            };
            if (setter)
                info.set = [setter](Reflectable& o, const QVariant& value) {
                    setter(detail::cast<T>(o), detail::Scalar<V>::fromVariant(value));
                };
        }
    }

    std::shared_ptr<ClassInfo> mInfo;
};

} // namespace Reflection
