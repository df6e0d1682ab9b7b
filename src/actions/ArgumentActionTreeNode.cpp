#include "actions/ArgumentActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "model/HitRecording.h"
#include "model/SimpleActionNode.h"
#include "model/ViewNode.h"
#include "platform/Exceptions.h"

#include <typeinfo>

void ArgumentActionTreeNode::doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx)
{
    ActionTreeNode::doMetaAction(hit, startIdx, endIdx);
    const SharedCmd* command = nullptr;
    if (!recordsOnEveryHit(command))
        HitRecording::record(hit, startIdx, endIdx, getType(), QVariant::fromValue(descriptor));
    else if (command)
        HitRecording::record(hit, startIdx, endIdx, *command);
}

bool ArgumentActionTreeNode::recordsOnEveryHit(const SharedCmd*& command) const
{
    command = nullptr;
    if (!recordsSpan())
        return true;
    if (descriptor && mCommandValueFor != descriptor.get())
        return false;
    command = &mRecorded.get(getType(), mCommandValue);
    return true;
}

void ArgumentActionTreeNode::setDescriptor(const std::shared_ptr<OperationDescriptor>& record)
{
    descriptor = record;
    mCommandValue = descriptor ? QVariant::fromValue(descriptor) : QVariant();
    mCommandValueFor = descriptor.get();
    mRecorded.reset();
}

QString ArgumentActionTreeNode::getValueAsString() const
{
    return descriptor ? descriptor->getAsString() : OperationDescriptor().getAsString();
}

void ArgumentActionTreeNode::setValueFromString(const QString& text)
{
    ActionTreeNode::setValueFromString(text);
    setDescriptor(std::make_shared<OperationDescriptor>());
    descriptor->setFromString(text);
}

bool ArgumentActionTreeNode::handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const
{
    if (!isOwnKeyword(QStringView(item.text).left(type.size())))
        return false;
    std::shared_ptr<OperationDescriptor> record;
    if (item.itemData.isValid()) {
        if (item.itemData.metaType() != QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
            throw IllegalCastException(
                QStringLiteral("The data of mapping tree item \"%1\" is not an argument record")
                    .arg(item.text));
        record = item.itemData.value<std::shared_ptr<OperationDescriptor>>();
    }
    Ptr node = makeNode(item.text);
    static_cast<ArgumentActionTreeNode&>(*node).setDescriptor(record);
    action = node;
    return true;
}

bool ArgumentActionTreeNode::handlePopulateMappingTreeViewTree(const ActionTreeNode& node,
                                                               ViewNode& item) const
{
    // The node is told by the leading characters of its name, as its item is told by its text.
    if (!isOwnKeyword(QStringView(node.getName()).left(type.size())))
        return false;
    if (typeid(node) != typeid(*this))
        throw IllegalCastException(QStringLiteral("Action node \"%1\" of type %2 is not a %3 action")
                                       .arg(node.getName(), node.getType(), type));
    const auto& own = static_cast<const ArgumentActionTreeNode&>(node);
    item.itemData = own.descriptor ? QVariant::fromValue(own.descriptor) : QVariant();
    return true;
}

const std::shared_ptr<OperationDescriptor>&
ArgumentActionTreeNode::descriptorOfOther(const CmdDescriptor& command)
{
    if (command.value.metaType() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>()) {
        const auto& record =
            *static_cast<const std::shared_ptr<OperationDescriptor>*>(command.value.constData());
        if (record)
            return record;
    }
    if (!command.value.isValid() || command.value.isNull())
        throw NilObjectException(
            QStringLiteral("The %1 command carries no argument record").arg(command.cmd));
    if (command.value.metaType() != QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
        throw IllegalCastException(
            QStringLiteral("The value of the %1 command is not an argument record").arg(command.cmd));
    const auto& record = *static_cast<const std::shared_ptr<OperationDescriptor>*>(command.value.constData());
    if (!record)
        throw NilObjectException(
            QStringLiteral("The %1 command carries no argument record").arg(command.cmd));
    return record;
}

const OperationDescriptor& ArgumentActionTreeNode::requireDescriptor(const char* purpose) const
{
    if (!descriptor)
        throw NilObjectException(QStringLiteral("The %1 action %2 has no arguments for %3")
                                     .arg(type, name, QString::fromLatin1(purpose)));
    return *descriptor;
}
