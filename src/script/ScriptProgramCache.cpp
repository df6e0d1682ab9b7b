/*
 * Holds compiled programs in one process-wide hash behind a mutex; find() hands out shared
 * pointers, so a program a run still holds outlives a clear() made by another thread.
 */
#include "script/ScriptProgramCache.h"

ScriptProgramCache& ScriptProgramCache::instance()
{
    static ScriptProgramCache cache;
    return cache;
}

std::shared_ptr<const ScriptProgram> ScriptProgramCache::find(const QString& key) const
{
    std::lock_guard lock(mMutex);
    const auto it = mPrograms.constFind(key);
    return it == mPrograms.cend() ? nullptr : *it;
}

void ScriptProgramCache::insert(const QString& key, std::shared_ptr<const ScriptProgram> program)
{
    std::lock_guard lock(mMutex);
    // The size is tested before the key, so replacing a present key in a full table empties it
    // too.
    if (mPrograms.size() >= kMaxEntries)
        mPrograms.clear();
    mPrograms.insert(key, std::move(program));
}

void ScriptProgramCache::clear()
{
    std::lock_guard lock(mMutex);
    mPrograms.clear();
}

qsizetype ScriptProgramCache::size() const
{
    std::lock_guard lock(mMutex);
    return mPrograms.size();
}
