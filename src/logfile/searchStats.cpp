#include "logfile/searchStats.h"

#include "platform/Exceptions.h"

// Ends a run's timing; without a start time it throws before changing either field.
void searchStats::setEndTime()
{
    if (!startTime.isValid())
        throw NilObjectException(QStringLiteral("searchStats::setEndTime -- the start time was never set"));
    endTime = QDateTime::currentDateTime();
    deltaTime = startTime.msecsTo(endTime);
}
