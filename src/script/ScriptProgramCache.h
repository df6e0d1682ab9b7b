#pragma once

#include "script/ScriptProgram.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

// Compiled programs by key, shared by every thread. Bounded: when full it starts afresh, so a
// stream of distinct sources cannot grow it without end.
class ScriptProgramCache
{
public:
    static ScriptProgramCache& instance();

    std::shared_ptr<const ScriptProgram> find(const QString& key) const;
    void insert(const QString& key, std::shared_ptr<const ScriptProgram> program);
    void clear();
    qsizetype size() const;

    static constexpr qsizetype kMaxEntries = 2048;

private:
    mutable std::mutex mMutex;
    QHash<QString, std::shared_ptr<const ScriptProgram>> mPrograms;
};
