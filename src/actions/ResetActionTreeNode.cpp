/*
 * Gives a span its matched text back. While hits are recorded, doMetaAction stores one shared
 * command for the span; when commands run, handleCmd writes matchedText and ignores the value
 * handed to it.
 */
#include "actions/ResetActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "model/HitRecording.h"
#include "model/ViewNode.h"

void ResetActionTreeNode::doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx)
{
    ActionTreeNode::doMetaAction(hit, startIdx, endIdx);
    // Filled in by recordsOnEveryHit, which sets it on its only path, so it is not null when
    // dereferenced.
    const SharedCmd* command = nullptr;
    recordsOnEveryHit(command);
    HitRecording::record(hit, startIdx, endIdx, *command);
}

bool ResetActionTreeNode::recordsOnEveryHit(const SharedCmd*& command) const
{
    static const QVariant kEmptyText = QVariant(QString());
    command = &mRecorded.get(getType(), kEmptyText);
    return true;
}

bool ResetActionTreeNode::handleCmd(const CmdDescriptor& command, const QString&, QString& output,
                                    VariableTable*, const QString& matchedText) const
{
    if (!isOwnKeyword(command.cmd))
        return false;
    writeOutput(output, matchedText);
    return true;
}

bool ResetActionTreeNode::handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const
{
    // Compares just the first type.size() characters, so a longer text that begins with the
    // keyword passes too.
    if (!isOwnKeyword(QStringView(item.text).left(type.size())))
        return false;
    action = makeNode(item.text);
    return true;
}

bool ResetActionTreeNode::handlePopulateMappingTreeViewTree(const ActionTreeNode& node, ViewNode&) const
{
    return isOwnKeyword(QStringView(node.getName()).left(type.size()));
}
