#include "model/HitRecording.h"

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
    // Where the span stood in the line as matched is kept too: the mapping pass reads the matched
    // text there, whatever earlier commands do to the positions.
    hit.lineDesc->metaData.emplaceBack(LineMetaData::Recorded(), startIdx, endIdx, cmd, value);
}
