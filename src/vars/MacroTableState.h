#pragma once

#include "platform/Reflection.h"
#include "xmlser/UnreadElements.h"

#include <QList>
#include <QString>
#include <memory>

class SimpleActionNode;

// The saved form of one macro: its name (the key it loads under) and its action tree.
class macroSimpleNode : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    QString name;
    std::shared_ptr<SimpleActionNode> node;
};

// The saved form of a macro table, one entry per macro in the table's order. The records are
// registered with the reflection registry by MacroTableConverter::registerRecords, which knows
// the saved action tree.
class MacroTableState : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    QList<std::shared_ptr<macroSimpleNode>> macros;
};
