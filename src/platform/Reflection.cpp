#include "platform/Reflection.h"

#include <QHash>
#include <mutex>
#include <unordered_map>

namespace Reflection {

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
    return Registry::instance().find(std::type_index(typeid(object)));
}

} // namespace Reflection
