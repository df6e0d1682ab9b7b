#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class SearchDescriptor;

// The one place that appends recorded spans to a hit's line, so every action records alike.
namespace HitRecording {
// Appends a new span startIdx..endIdx holding one command (cmd, value) to the hit's line, with
// origStartIdx..origEndIdx set to the same positions; reserving
// room on the line's list first makes a hit's records one allocation.
// Throws NilObjectException when the hit has no line.
void record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd, const QVariant& value);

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
