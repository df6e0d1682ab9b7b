#pragma once

#include "model/ActionTreeNode.h"
#include "model/HitRecording.h"

// The common part of the six number-base conversions: no arguments, the keyword alone in the tree,
// in the recorded command and in saved files.
class X2XActionTreeNode : public ActionTreeNode, public HitRecording::FixedRecord
{
public:
    // Records (type, empty text).
    void doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx) final;
    bool recordsOnEveryHit(const SharedCmd*& command) const final;
    bool isSafeForParallelHits() const override { return true; }
    bool usesGroupText() const final { return false; }
    QString doStringAction(const QString& value) final { return value; }
    bool readsMatchedText() const override { return false; }
    // Parses the value in the kind's input radix and writes it in its output radix. A value that
    // does not parse raises InvalidArgumentException, its message extended by
    // " encountered while trying to convert: " + value + the kind's suffix.
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
    // Only an item whose whole text is the keyword.
    bool handlePopulateMappingTreeFromTreeView(const ViewNode& item, Ptr& action) const override;

    int inputRadix() const { return mFrom; }
    int outputRadix() const { return mTo; }

protected:
    X2XActionTreeNode(const QString& keyword, int from, int to, const char* suffix)
        : mFrom(from), mTo(to), mSuffix(QString::fromLatin1(suffix))
    {
        setType(keyword);
    }

private:
    int mFrom;
    int mTo;
    QString mSuffix;
    HitRecording::RecordedCommand mRecorded;
};

template <class Derived> class X2XActionKind : public X2XActionTreeNode
{
protected:
    using X2XActionTreeNode::X2XActionTreeNode;
    Ptr makeNode(const QString& nodeName) const override
    {
        auto node = std::make_shared<Derived>();
        node->setName(nodeName);
        return node;
    }
};
