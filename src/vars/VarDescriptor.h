#pragma once

#include "platform/Reflection.h"
#include "xmlser/UnreadElements.h"

#include <QString>

// One variable of an analysis window. Shared by reference between the table, its saved record
// and the Data Table window; the table never changes a descriptor it has stored, it stores a new
// one, so a holder on another thread never sees one half written.
class VarDescriptor : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    VarDescriptor() = default;

    QString name = QStringLiteral("undef");
    QString scope = QStringLiteral("undef");
    QString type = QStringLiteral("undef"); // "user", "script" or "mapping"
    QString value = QStringLiteral("undef");
};
