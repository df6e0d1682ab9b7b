/*
 * Holds a saved action as plain text fields plus a list of shared children, so a whole action tree
 * is reached from its root record. The accessors work on public fields that other code can also
 * reach directly.
 */
#pragma once

#include "platform/Reflection.h"
#include "xmlser/UnreadElements.h"

#include <QList>
#include <QString>
#include <memory>

// The saved form of one action node: its name, type keyword, value text and child records.
class SimpleActionNode : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    QString getName() const { return name; }
    QString getType() const { return type; }
    QString getValue() const { return value; }
    const QList<std::shared_ptr<SimpleActionNode>>& getSubNodes() const { return subNodes; }
    void setName(const QString& text) { name = text; }
    void setType(const QString& text) { type = text; }
    void setValue(const QString& text) { value = text; }
    void addSubNode(const std::shared_ptr<SimpleActionNode>& child)
    {
        // A null child is dropped silently, so a list built through this method holds no null
        // entries.
        if (child)
            subNodes.append(child);
    }

    QString name;
    QList<std::shared_ptr<SimpleActionNode>> subNodes;
    QString type;
    QString value;
};
