#pragma once

#include "model/ActionTreeNode.h"
#include "model/HitRecording.h"

// Gives the span back the text the search matched there, whatever the commands before it made of
// it. No arguments: the item is "rst" alone, the recorded value an empty text.
class ResetActionTreeNode : public ActionTreeNode, public HitRecording::FixedRecord
{
public:
    ResetActionTreeNode() { setType(QStringLiteral("rst")); }
    explicit ResetActionTreeNode(const QString& nodeName) : ResetActionTreeNode() { setName(nodeName); }

    // Records (type, empty text).
    void doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx) final;
    bool recordsOnEveryHit(const SharedCmd*& command) const final;
    bool isSafeForParallelHits() const override { return true; }
    bool usesGroupText() const final { return false; }
    QString doStringAction(const QString& value) final { return value; }
    // Writes matchedText, the span's text as matched.
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
    // An item whose text begins with the keyword; no item data is read.
    bool handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const override;
    // Claims a node whose name begins with the keyword and leaves the item alone.
    bool handlePopulateMappingTreeViewTree(const ActionTreeNode& node, ViewNode& item) const override;

protected:
    Ptr makeNode(const QString& nodeName) const override
    {
        return std::make_shared<ResetActionTreeNode>(nodeName);
    }

private:
    HitRecording::RecordedCommand mRecorded;
};
