/*
 * Builds the node around one shared, constant record: recordOf copies it out of the saved form,
 * the constructor takes it over, and both text methods read from it.
 */
#include "model/UnknownActionTreeNode.h"

#include "model/SimpleActionNode.h"
#include "platform/Exceptions.h"

UnknownActionTreeNode::UnknownActionTreeNode(RecordPtr record) : mRecord(std::move(record))
{
    // The other methods dereference the record unchecked, so a null one must be refused here.
    if (!mRecord)
        throw NilObjectException(QStringLiteral("An unknown action node was made without its record"));
    setName(mRecord->name);
}

UnknownActionTreeNode::RecordPtr UnknownActionTreeNode::recordOf(const SimpleActionNode& saved)
{
    return std::make_shared<const Record>(Record{saved.name, saved.type, saved.value});
}

QString UnknownActionTreeNode::description() const
{
    // The saved types of node classes end in "Node"; keywords are short words.
    const bool nodeClass = mRecord->type.endsWith(QLatin1String("Node"), Qt::CaseInsensitive);
    return (nodeClass ? QStringLiteral("unknown node class \"")
                      : QStringLiteral("unknown action keyword \"")) +
           mRecord->type + QLatin1Char('"');
}

QString UnknownActionTreeNode::shownText() const
{
    // For name "a" and type "h2dx" this gives: ? a  (unknown action keyword "h2dx").
    return QStringLiteral("? ") + mRecord->name + QStringLiteral("  (") + description() + QLatin1Char(')');
}
