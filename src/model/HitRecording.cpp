#include "model/HitRecording.h"

#include "logfile/LineMetaData.h"
#include "logfile/SearchDescriptor.h"
#include "platform/Exceptions.h"

namespace {

thread_local HitRecording::Session* currentSession = nullptr;

} // namespace

HitRecording::Session::Session() : mOuter(currentSession)
{
    currentSession = this;
}

HitRecording::Session::~Session()
{
    for (const auto& [given, own] : mCommands) {
        own->release();
        given->release();
    }
    currentSession = mOuter;
}

void HitRecording::record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd,
                          const QVariant& value)
{
    if (!hit.lineDesc)
        throw NilObjectException(QStringLiteral("The hit has no line to record the %1 command on").arg(cmd));
    // Where the span stood in the line as matched is kept too: the mapping pass reads the matched
    // text there, whatever earlier commands do to the positions.
    hit.lineDesc->metaData.emplaceBack(LineMetaData::Recorded(), startIdx, endIdx, cmd, value);
}

const SharedCmd& HitRecording::Session::own(const SharedCmd& command)
{
    for (const auto& [given, copy] : mCommands)
        if (given == &command)
            return *copy;
    // A copy of the value's payload, not of the variant, so this thread counts on a counter of its
    // own.
    const QVariant& value = command.command().value;
    const SharedCmd* copy = SharedCmd::make(
        command.command().cmd, value.isValid() ? QVariant(value.metaType(), value.constData()) : QVariant());
    command.hold();
    mCommands.emplace_back(&command, copy);
    return *copy;
}

void HitRecording::record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const SharedCmd& command)
{
    if (!hit.lineDesc)
        throw NilObjectException(
            QStringLiteral("The hit has no line to record the %1 command on").arg(command.command().cmd));
    Session* session = currentSession;
    recordOwn(hit, startIdx, endIdx, session ? session->own(command) : command);
}

const SharedCmd& HitRecording::RecordedCommand::make(const QString& keyword, const QVariant& value) const
{
    const SharedCmd* made = SharedCmd::make(keyword, value);
    const SharedCmd* expected = nullptr;
    // Another thread may have made it meanwhile: its command stays, this one goes.
    if (!mMade.compare_exchange_strong(expected, made, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        made->release();
        return *expected;
    }
    return *made;
}

void HitRecording::RecordedCommand::reset()
{
    if (const SharedCmd* made = mMade.exchange(nullptr, std::memory_order_acq_rel))
        made->release();
}
