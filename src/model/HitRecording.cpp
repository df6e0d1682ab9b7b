#include "HitRecording.h"

#include "logfile/SearchDescriptor.h"
#include "platform/Exceptions.h"

namespace {

thread_local HitRecording::Reservation* current = nullptr;
thread_local HitRecording::Session* currentSession = nullptr;

} // namespace

HitRecording::Reservation::Reservation(SearchDescriptor& hit, qsizetype count)
    : mHit(&hit), mCount(count), mOuter(current)
{
    current = this;
}

HitRecording::Reservation::~Reservation()
{
    current = mOuter;
}

HitRecording::Session::Session() : mOuter(currentSession)
{
    currentSession = this;
}

HitRecording::Session::~Session()
{
    currentSession = mOuter;
}

const QVariant& HitRecording::localValue(const QVariant& value)
{
    Session* session = currentSession;
    if (!session || !value.isValid())
        return value;
    const void* key = value.constData();
    for (const auto& [owner, copy] : session->mCopies)
        if (owner == key)
            return copy;
    // A copy made from the payload, not from the variant, gets a payload (and a counter) of its own.
    session->mCopies.emplace_back(key, QVariant(value.metaType(), value.constData()));
    return session->mCopies.back().second;
}

void HitRecording::record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd,
                          const QVariant& value)
{
    if (!hit.lineDesc)
        throw NilObjectException(QStringLiteral("The hit has no line to record the %1 command on").arg(cmd));
    // A span must never own the block its own command lives in, or neither would ever be freed:
    // spans and commands are kept in separate blocks.
    Reservation* room = current;
    if (room && room->mHit == &hit && room->mUsed < room->mCount) {
        if (!room->mSpans) {
            room->mSpans = std::make_shared<LineMetaData[]>(size_t(room->mCount));
            room->mCommands = std::make_shared<CmdDescriptor[]>(size_t(room->mCount));
        }
        const qsizetype slot = room->mUsed++;
        LineMetaData& span = room->mSpans[slot];
        span.startIdx = startIdx;
        span.endIdx = endIdx;
        CmdDescriptor& command = room->mCommands[slot];
        command.cmd = cmd;
        command.value = value;
        span.cmds.append(std::shared_ptr<CmdDescriptor>(room->mCommands, &command));
        hit.lineDesc->metaData.append(std::shared_ptr<LineMetaData>(room->mSpans, &span));
        return;
    }
    auto span = std::make_shared<LineMetaData>(startIdx, endIdx);
    span->cmds.append(std::make_shared<CmdDescriptor>(cmd, value));
    hit.lineDesc->metaData.append(std::move(span));
}
