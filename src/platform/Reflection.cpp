/*
 * Keeps class descriptions in two maps, by C++ type and by full name, behind one mutex, and
 * compares objects through them. Classes must be added before typeOf() or sameValues() can
 * recognise their objects. sameValues() looks up the class, reads both objects through its
 * property accessors and queues the objects they hold on a list of its own.
 */
#include "platform/Reflection.h"

#include <QHash>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Reflection {

// mFullName is declared before mName, so it is ready when the last component is cut from it:
// "Shop.Order" gives "Order", and a name without dots stays whole.
ClassInfo::ClassInfo(QString fullName, std::type_index type)
    : mFullName(std::move(fullName)), mName(mFullName.section(QLatin1Char('.'), -1)), mType(type)
{
}

ObjectPtr ClassInfo::create() const
{
    if (!mFactory)
        throw UnsupportedOperationException(QStringLiteral("Class has no constructor without parameters: ") +
                                            mFullName);
    return mFactory();
}

struct Registry::Data
{
    mutable std::mutex mutex;
    std::unordered_map<std::type_index, std::shared_ptr<const ClassInfo>> byType;
    QHash<QString, std::shared_ptr<const ClassInfo>> byFullName;
};

std::shared_ptr<Registry::Data> Registry::data() const
{
    static const auto shared = std::make_shared<Data>();
    return shared;
}

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::add(std::shared_ptr<const ClassInfo> info)
{
    if (!info)
        return;
    auto d = data();
    std::lock_guard lock(d->mutex);
    // A clash on either key drops the whole registration, so both maps hold the same classes.
    if (d->byType.count(info->type()) || d->byFullName.contains(info->fullName()))
        return;
    d->byFullName.insert(info->fullName(), info);
    d->byType.emplace(info->type(), std::move(info));
}

std::shared_ptr<const ClassInfo> Registry::find(std::type_index type) const
{
    auto d = data();
    std::lock_guard lock(d->mutex);
    auto it = d->byType.find(type);
    return it == d->byType.end() ? nullptr : it->second;
}

std::shared_ptr<const ClassInfo> Registry::findByFullName(const QString& fullName) const
{
    auto d = data();
    std::lock_guard lock(d->mutex);
    return d->byFullName.value(fullName);
}

std::shared_ptr<const ClassInfo> typeOf(const Reflectable& object)
{
    // typeid gives the dynamic type, so an object of an unregistered subclass finds nothing, even
    // when its base is registered.
    return Registry::instance().find(std::type_index(typeid(object)));
}

bool sameValues(const Reflectable& first, const Reflectable& second)
{
    struct Pair
    {
        const Reflectable* first;
        const Reflectable* second;
        // The objects held by property, kept while they wait (a getter may hand out a new one).
        ObjectPtr keepFirst;
        ObjectPtr keepSecond;
    };
    // A list, not recursion: a saved tree may be thousands of levels deep.
    std::vector<Pair> pending{{&first, &second, nullptr, nullptr}};
    auto compareLater = [&pending](ObjectPtr a, ObjectPtr b) {
        // Braced initialisers run left to right: the raw pointers are taken before the moves empty
        // a and b.
        pending.push_back({a.get(), b.get(), std::move(a), std::move(b)});
    };
    while (!pending.empty()) {
        // Moved out before the pop, so the owners live through this round while compareLater() may
        // reallocate the list.
        const Pair pair = std::move(pending.back());
        pending.pop_back();
        // Two nulls match; a null against an object does not.
        if (!pair.first || !pair.second) {
            if (pair.first != pair.second)
                return false;
            continue;
        }
        const Reflectable& a = *pair.first;
        const Reflectable& b = *pair.second;
        if (std::type_index(typeid(a)) != std::type_index(typeid(b)))
            return false;
        const auto type = typeOf(a);
        if (!type)
            return false;
        for (const PropertyInfo& property : type->properties()) {
            if (property.kind == Kind::Other)
                continue;
            if (property.isArray) {
                const qsizetype count = property.count(a);
                // Equal counts keep every index valid for b too; item() and objectItem() throw
                // when out of range.
                if (count != property.count(b))
                    return false;
                for (qsizetype i = 0; i < count; ++i) {
                    if (property.kind == Kind::Object)
                        compareLater(property.objectItem(a, i), property.objectItem(b, i));
                    else if (property.item(a, i) != property.item(b, i))
                        return false;
                }
            } else if (property.kind == Kind::Object) {
                compareLater(property.getObject(a), property.getObject(b));
            } else if (property.get(a) != property.get(b)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace Reflection
