#include "actions/X2XActionTreeNode.h"

#include "actions/NumberText.h"
#include "logfile/LineMetaData.h"
#include "model/HitRecording.h"
#include "model/SimpleActionNode.h"
#include "model/ViewNode.h"
#include "platform/Exceptions.h"

void X2XActionTreeNode::doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx)
{
    ActionTreeNode::doMetaAction(hit, startIdx, endIdx);
    const SharedCmd* command = nullptr;
    recordsOnEveryHit(command);
    HitRecording::record(hit, startIdx, endIdx, *command);
}

bool X2XActionTreeNode::recordsOnEveryHit(const SharedCmd*& command) const
{
    static const QVariant kEmptyText = QVariant(QString());
    command = &mRecorded.get(getType(), kEmptyText);
    return true;
}

bool X2XActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                  VariableTable*, const QString&) const
{
    if (!isOwnKeyword(command.cmd))
        return false;
    try {
        const quint64 number = NumberText::parseUnsigned(value, mFrom);
        char16_t digits[NumberText::kMaxWidth];
        writeOutput(output, NumberText::formatUnsigned(number, mTo, -1, digits));
    } catch (RuntimeException& e) {
        e.setMessage(e.message() + QStringLiteral(" encountered while trying to convert: ") + value +
                     mSuffix);
        throw;
    }
    return true;
}

bool X2XActionTreeNode::handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const
{
    if (!isOwnKeyword(item.text))
        return false;
    action = makeNode(item.text);
    return true;
}
