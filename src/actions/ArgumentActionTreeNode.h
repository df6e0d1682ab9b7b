#pragma once

#include "logfile/LineMetaData.h"
#include "model/ActionTreeNode.h"
#include "model/HitRecording.h"
#include "model/OperationDescriptor.h"

#include <QVariant>
#include <memory>

// The frame of every action kind that keeps its arguments in one OperationDescriptor, shared by
// reference with its mapping-tree item and with every command the node records. A kind is its
// keyword (also the number of leading item-text characters its factories compare) and what it adds;
// ArgumentActionKind supplies the "new node of the prototype's own class" step.
class ArgumentActionTreeNode : public ActionTreeNode, public HitRecording::FixedRecord
{
public:
    std::shared_ptr<OperationDescriptor> getDescriptor() const { return descriptor; }
    void setDescriptor(const std::shared_ptr<OperationDescriptor>& record);
    std::shared_ptr<OperationDescriptor> getArguments() const override { return descriptor; }

    // Appends one span holding (type, the node's own record), nothing for a kind that records no
    // span (recordsSpan).
    void doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx) final;
    // The command of (type, record) for a record given through setDescriptor; a record put in place
    // otherwise is recorded anew on every hit.
    bool recordsOnEveryHit(const SharedCmd*& command) const final;
    bool isSafeForParallelHits() const override { return true; }
    bool usesGroupText() const override { return false; }
    // The record's text form; a node without a record saves the form of a new, empty record,
    // which reads back without error.
    QString getValueAsString() const override;
    // Gives the node a new record read from the text; on a read failure the node keeps the
    // partly read new record and the error goes to the caller.
    void setValueFromString(const QString& text) override;

    bool handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const override;
    // Claims a node whose name begins with the keyword and shares the node's record with the item;
    // IllegalCastException, the item untouched, when such a node is of another class.
    bool handlePopulateMappingTreeViewTree(const ActionTreeNode& node, ViewNode& item) const override;

    // The command's record: NilObjectException for a command without one, IllegalCastException for
    // a value of another type.
    // The reference stays valid while the command is alive.
    static const std::shared_ptr<OperationDescriptor>& descriptorOf(const CmdDescriptor& command)
    {
        // Every command of a hit asks for its record: the usual one, a record of this library's own type,
        // is told by one pointer comparison without a call.
        const QVariant::Private& value = command.value.data_ptr();
        if (value.typeInterface() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>().iface()) {
            const auto& record = *static_cast<const std::shared_ptr<OperationDescriptor>*>(value.storage());
            if (record)
                return record;
        }
        return descriptorOfOther(command);
    }

protected:
    explicit ArgumentActionTreeNode(const QString& keyword) { setType(keyword); }
    ArgumentActionTreeNode(const QString& keyword, const QString& nodeName) : ActionTreeNode(nodeName)
    {
        setType(keyword);
    }

    bool acceptsCommand(const CmdDescriptor& command) const { return isOwnKeyword(command.cmd); }
    // The node's record, NilObjectException naming what needed it when there is none.
    const OperationDescriptor& requireDescriptor(const char* purpose) const;

    std::shared_ptr<OperationDescriptor> descriptor;

private:
    // descriptorOf for any other value: the same record or the same failure, after the full type check.
    static const std::shared_ptr<OperationDescriptor>& descriptorOfOther(const CmdDescriptor& command);

    // One variant per record, shared by every command the node records (a variant copy only counts
    // a reference). Built when the record is set, so recording on several threads only reads it.
    QVariant mCommandValue;
    const OperationDescriptor* mCommandValueFor = nullptr;
    // (type, mCommandValue) as every span records it.
    HitRecording::RecordedCommand mRecorded;
};

template <class Derived, class Frame = ArgumentActionTreeNode> class ArgumentActionKind : public Frame
{
protected:
    using Frame::Frame;
    ActionTreeNode::Ptr makeNode(const QString& nodeName) const override
    {
        return std::make_shared<Derived>(nodeName);
    }
};
