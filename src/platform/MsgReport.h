#pragma once

#include <QString>

// Diagnostic lines for the system debug log, as "Class::method -- message".
namespace MsgReport {
QString format(const QString& className, const QString& method, const QString& message);
void note(const QString& className, const QString& method, const QString& message);
}
