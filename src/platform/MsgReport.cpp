/*
 * Joins class, method and message into one line and sends it to Qt's debug stream, unquoted and so
 * without escaping.
 */
#include "platform/MsgReport.h"

#include <QDebug>

namespace MsgReport {

QString format(const QString& className, const QString& method, const QString& message)
{
    return className + QStringLiteral("::") + method + QStringLiteral(" -- ") + message;
}

void note(const QString& className, const QString& method, const QString& message)
{
    qDebug().noquote() << format(className, method, message);
}

} // namespace MsgReport
