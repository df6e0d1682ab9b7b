#include "vars/VariableDictionary.h"

std::shared_ptr<VarDescriptor> VariableDictionary::value(const QString& key) const
{
    const auto it = mIndex.constFind(key.toLower());
    return it == mIndex.cend() ? nullptr : mEntries[*it].second;
}

void VariableDictionary::setValue(const QString& key, std::shared_ptr<VarDescriptor> descriptor)
{
    const QString lower = key.toLower();
    const auto it = mIndex.constFind(lower);
    if (it != mIndex.cend()) {
        mEntries[*it].second = std::move(descriptor);
        return;
    }
    mIndex.insert(lower, mEntries.size());
    mEntries.emplace_back(key, std::move(descriptor));
}

void VariableDictionary::remove(const QString& key)
{
    const auto it = mIndex.constFind(key.toLower());
    if (it == mIndex.cend())
        return;
    mEntries.erase(mEntries.begin() + qsizetype(*it));
    mIndex.clear();
    for (size_t k = 0; k < mEntries.size(); ++k)
        mIndex.insert(mEntries[k].first.toLower(), k);
}

void VariableDictionary::clear()
{
    mEntries.clear();
    mIndex.clear();
}

QStringList VariableDictionary::keys() const
{
    QStringList out;
    for (const auto& e : mEntries)
        out.append(e.first);
    return out;
}

QList<std::shared_ptr<VarDescriptor>> VariableDictionary::values() const
{
    QList<std::shared_ptr<VarDescriptor>> out;
    for (const auto& e : mEntries)
        out.append(e.second);
    return out;
}
