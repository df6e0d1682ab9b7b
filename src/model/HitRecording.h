#pragma once

#include "logfile/SearchDescriptor.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>
#include <vector>

// The one place that appends recorded spans to a hit's line, so every action records alike.
namespace HitRecording {
// Appends a new span startIdx..endIdx holding one command (cmd, value) to the hit's line, with
// origStartIdx..origEndIdx set to the same positions; reserving
// room on the line's list first makes a hit's records one allocation.
// Throws NilObjectException when the hit has no line.
void record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd, const QVariant& value);
// The same for a command that a node records on every hit: the spans share it (inside a Session
// they share this thread's own copy of it), so a span costs no text, variant or allocation.
void record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const SharedCmd& command);

// While it lives, a node's command is recorded as this thread's own copy of it, so records made at
// once on several threads each count on a counter of their own instead of all on the one in the
// command. The copies go with the scope (the spans keep theirs). Scopes nest.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // This thread's copy of command, made the first time it is asked for; valid while the session
    // lives.
    const SharedCmd& own(const SharedCmd& command);

private:
    // Each held once by the session: the command handed in, and this thread's copy of it.
    std::vector<std::pair<const SharedCmd*, const SharedCmd*>> mCommands;
    Session* mOuter;
};

// Appends a span holding command as it is, for a walk that took the session's own copy of a node's
// command once (Session::own) instead of once per span. The hit must have a line.
inline void recordOwn(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const SharedCmd& own)
{
    hit.lineDesc->metaData.emplaceBack(LineMetaData::Recorded(), startIdx, endIdx, own);
}

// A node whose doMetaAction records the same thing on every hit: the walk over the hits asks it
// once, before the walk, and records that itself. Such a node's doMetaAction is final and records
// exactly this, so the two cannot part.
class FixedRecord
{
public:
    // True when every doMetaAction records one span holding command, or nothing when command is
    // none; false when what it records depends on the hit. Safe on several threads at once.
    virtual bool recordsOnEveryHit(const SharedCmd*& command) const = 0;

protected:
    ~FixedRecord() = default;
};

// The command a node records on every hit, made the first time it is asked for (by any of the
// threads that record at once) and kept until reset(). A copied node makes its own.
class RecordedCommand
{
public:
    RecordedCommand() = default;
    RecordedCommand(const RecordedCommand&) {}
    RecordedCommand& operator=(const RecordedCommand&)
    {
        reset();
        return *this;
    }
    ~RecordedCommand() { reset(); }

    // The command of this keyword and value; both must be the same at every call until reset().
    const SharedCmd& get(const QString& keyword, const QVariant& value) const
    {
        return getMaking(keyword, [&value]() -> const QVariant& { return value; });
    }
    // The same for a value made only when the command is: makeValue() gives it.
    template <class MakeValue> const SharedCmd& getMaking(const QString& keyword, MakeValue&& makeValue) const
    {
        const SharedCmd* made = mMade.load(std::memory_order_acquire);
        return made ? *made : make(keyword, makeValue());
    }
    // After the keyword or value changed; never while a recording may read the command.
    void reset();

private:
    const SharedCmd& make(const QString& keyword, const QVariant& value) const;

    mutable std::atomic<const SharedCmd*> mMade{nullptr};
};
} // namespace HitRecording
