#pragma once

#include "vars/VarDescriptor.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The dictionary behind the variable table: keys compare without letter case, as the system's
// text equality does, and enumerate in the order they were first stored.
class VariableDictionary
{
public:
    bool hasKey(const QString& key) const { return mIndex.contains(key.toLower()); }
    // Null when the key is missing.
    std::shared_ptr<VarDescriptor> value(const QString& key) const;
    void setValue(const QString& key, std::shared_ptr<VarDescriptor> descriptor);
    void remove(const QString& key);
    void clear();
    qsizetype count() const { return qsizetype(mEntries.size()); }
    QStringList keys() const;
    QList<std::shared_ptr<VarDescriptor>> values() const;

private:
    std::vector<std::pair<QString, std::shared_ptr<VarDescriptor>>> mEntries;
    QHash<QString, size_t> mIndex; // lower-case key -> position in mEntries
};
