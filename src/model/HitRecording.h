#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class CmdDescriptor;
class LineMetaData;
class SearchDescriptor;

// The one place that appends recorded spans to a hit's line, so every action records alike.
namespace HitRecording {
// Appends a new span startIdx..endIdx holding one command (cmd, value) to the hit's line.
// Throws NilObjectException when the hit has no line.
void record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd, const QVariant& value);

// While it lives, the first `count` records made on this thread for `hit` share two allocations
// (one for their spans, one for their commands) instead of taking two each; a run records millions.
// Records on another hit, or past `count`, are allocated on their own. Scopes nest. The spans' block
// lives as long as any of its spans, the commands' block as long as any of its commands.
class Reservation
{
public:
    Reservation(SearchDescriptor& hit, qsizetype count);
    ~Reservation();
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

private:
    friend void record(SearchDescriptor&, qint64, qint64, const QString&, const QVariant&);

    SearchDescriptor* mHit;
    qsizetype mCount;
    qsizetype mUsed = 0;
    // Made at the first record, so a hit that records nothing allocates nothing.
    std::shared_ptr<LineMetaData[]> mSpans;
    std::shared_ptr<CmdDescriptor[]> mCommands;
    Reservation* mOuter;
};

// While it lives, localValue hands this thread its own copy of each shared value it records, so
// records made at once on several threads each count on a counter of their own instead of all on
// the one in the value. The copies go with the scope. Scopes nest.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    friend const QVariant& localValue(const QVariant& value);

    std::vector<std::pair<const void*, QVariant>> mCopies;
    Session* mOuter;
};

// The value to record: inside a Session this thread's copy of it, outside one the value itself.
// The reference holds until the next call on this thread.
const QVariant& localValue(const QVariant& value);
} // namespace HitRecording
