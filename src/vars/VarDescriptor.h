#pragma once

#include <QString>

// One variable of an analysis window. Shared by reference between the table, its saved record
// and the Data Table window; never copied.
class VarDescriptor
{
public:
    VarDescriptor() = default;

    QString name = QStringLiteral("undef");
    QString scope = QStringLiteral("undef");
    QString type = QStringLiteral("undef"); // "user", "script" or "mapping"
    QString value = QStringLiteral("undef");
};
