#include "HitRecording.h"

#include "logfile/SearchDescriptor.h"
#include "platform/Exceptions.h"

void HitRecording::record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd,
                          const QVariant& value)
{
    if (!hit.lineDesc)
        throw NilObjectException(QStringLiteral("The hit has no line to record the %1 command on").arg(cmd));
    // The span and its one command share one allocation; a run records millions of them.
    struct Record
    {
        LineMetaData span;
        CmdDescriptor command;
    };
    auto record = std::make_shared<Record>(Record{LineMetaData(startIdx, endIdx), CmdDescriptor(cmd, value)});
    std::shared_ptr<LineMetaData> span(record, &record->span);
    span->cmds.append(std::shared_ptr<CmdDescriptor>(record, &record->command));
    hit.lineDesc->metaData.append(std::move(span));
}
