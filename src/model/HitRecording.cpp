#include "HitRecording.h"

#include "logfile/SearchDescriptor.h"
#include "platform/Exceptions.h"

void HitRecording::record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd,
                          const QVariant& value)
{
    if (!hit.lineDesc)
        throw NilObjectException(QStringLiteral("The hit has no line to record the %1 command on").arg(cmd));
    auto span = std::make_shared<LineMetaData>(startIdx, endIdx);
    span->cmds.append(std::make_shared<CmdDescriptor>(cmd, value));
    hit.lineDesc->metaData.append(span);
}
