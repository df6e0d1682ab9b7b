#pragma once

#include "model/ActionTreeNode.h"
#include "platform/Color.h"

#include <QMetaType>
#include <memory>

class SimpleActionNode;

// A saved action record of a kind this version does not know: an action keyword or a node class
// written by a newer or foreign version. Like the plain node such a record used to become, it does
// nothing in a run: its own type stays empty, so no part of a run takes it for a kind it knows. It
// keeps what was read, so that saving writes the record back as it was. In a tree view it is an
// item whose text is marked and whose data is the record, which brings it back as the same node.
class UnknownActionTreeNode : public ActionTreeNode
{
public:
    // What was read of the record, shared unchanged by the node, its copies and the items showing it.
    struct Record
    {
        QString name;
        QString type;
        QString value;
    };
    using RecordPtr = std::shared_ptr<const Record>;

    // The colour its tree item is drawn in.
    static constexpr Color kShownColour{0xC0, 0x30, 0x00};

    explicit UnknownActionTreeNode(RecordPtr record);
    static RecordPtr recordOf(const SimpleActionNode& saved);

    const RecordPtr& record() const { return mRecord; }
    const QString& savedType() const { return mRecord->type; }
    QString getValueAsString() const override { return mRecord->value; }
    // The saved value is kept as read; nothing here reads it.
    void setValueFromString(const QString&) override {}

    // What the record is, for messages: unknown action keyword "h2dx", or unknown node class "…Node".
    QString description() const;
    // The text of its tree item, marked so that it reads as no kind the editor knows: "? " + name +
    // the description in parentheses.
    QString shownText() const;

private:
    RecordPtr mRecord;
};

Q_DECLARE_METATYPE(UnknownActionTreeNode::RecordPtr)
