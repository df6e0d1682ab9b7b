#include "model/ActionTreeNode.h"

#include "model/OperationDescriptor.h"
#include "model/SimpleActionNode.h"
#include "platform/Exceptions.h"
#include "platform/TextBuffersPrivate.h"

#include <QSet>
#include <algorithm>

QString ActionTreeNode::fileSearchAmount() const
{
    const auto record = getArguments();
    return record ? record->amount : QString();
}

QString ActionTreeNode::fileSearchInputBase() const
{
    const auto record = getArguments();
    return record ? record->inputBase : QString();
}

int ActionTreeNode::variableUse() const
{
    const auto record = getArguments();
    if (!record)
        return NoVariables;
    const QChar dollar(QLatin1Char('$'));
    const bool reads = record->amount.startsWith(dollar) || record->inputBase.startsWith(dollar) ||
                       record->outputBase.startsWith(dollar);
    return reads ? ReadsVariables : NoVariables;
}

bool ActionTreeNode::reaches(const ActionTreeNode* target) const
{
    // A node may stand in several lists, so the parents do not tell every way down: walk the lists.
    QSet<const ActionTreeNode*> seen;
    QList<const ActionTreeNode*> open{this};
    while (!open.isEmpty()) {
        const ActionTreeNode* node = open.takeLast();
        if (node == target)
            return true;
        for (const Ptr& child : node->subNodes)
            if (child && !seen.contains(child.get())) {
                seen.insert(child.get());
                open.append(child.get());
            }
    }
    return false;
}

void ActionTreeNode::addSubNode(const Ptr& child)
{
    if (!child)
        return;
    // Every walk of a tree that holds a cycle would never end.
    if (child->reaches(this))
        throw InvalidArgumentException(
            QStringLiteral("Cannot add the action node %1 under itself or one of its own sub-nodes")
                .arg(child->getName()));
    child->setParent(shared_from_this());
    subNodes.append(child);
}

void ActionTreeNode::doMetaAction(SearchDescriptor&, qint64, qint64) {}

QString ActionTreeNode::doStringAction(const QString& value)
{
    return value;
}

void ActionTreeNode::getAsList(const Ptr& node, List& list) const
{
    list.append(node);
    if (!node)
        throw NilObjectException(QStringLiteral("ActionTreeNode::getAsList was given no node"));
    for (qsizetype i = 0; i < node->subNodes.size(); ++i)
        getAsList(node->subNodes[i], list);
}

ActionTreeNode::Ptr ActionTreeNode::getSubNode(qint64 index) const
{
    if (index < 0)
        throw OutOfBoundsException(QStringLiteral("Sub-node index %1 is negative").arg(index));
    return index < subNodes.size() ? subNodes[index] : nullptr;
}

QString ActionTreeNode::getValueAsString() const
{
    return {};
}

void ActionTreeNode::setValueFromString(const QString&) {}

bool ActionTreeNode::handleCmd(const CmdDescriptor&, const QString&, QString&, VariableTable*,
                               const QString&) const
{
    return false;
}

namespace {

// Output's buffer, to tell whether a text lies (in part) in it, so writing output would change it.
struct Buffer
{
    explicit Buffer(const QString& output) : begin(output.constData()), end(begin + output.capacity()) {}
    bool holds(QStringView part) const
    {
        return !part.isEmpty() && part.data() < end && part.data() + part.size() > begin;
    }

    const QChar* begin;
    const QChar* end;
};

} // namespace

QChar* ActionTreeNode::outputRoomAnew(QString& output, qsizetype size, QString& held, QStringView source,
                                      QStringView second)
{
    if (const Buffer buffer(output); buffer.holds(source) || buffer.holds(second))
        held = std::move(output);
    // A shared or too small buffer is not copied first: all of it is written anew.
    if (!output.isDetached() || output.capacity() < size)
        output = QString();
    TextBuffers::setLength(output, size);
    return output.data();
}

void ActionTreeNode::writeOutputAnew(QString& output, QStringView text, QStringView second)
{
    QString held;
    copyChars(second,
              copyChars(text, outputRoomAnew(output, text.size() + second.size(), held, text, second)));
}

bool ActionTreeNode::handlePopulateActionFromSimpleActions(const SimpleActionNode& saved, Ptr& action) const
{
    // A kind that makes nodes reads a saved action of its keyword as the node's name and value text.
    if (!isOwnKeyword(saved.type))
        return false;
    Ptr node = makeNode(saved.name);
    if (!node)
        return false;
    node->setValueFromString(saved.value);
    action = node;
    return true;
}

ActionTreeNode::Ptr ActionTreeNode::makeNode(const QString&) const
{
    return nullptr;
}

bool ActionTreeNode::handlePopulateMappingTreeFromTreeView(const ViewNode&, Ptr&) const
{
    return false;
}

bool ActionTreeNode::handlePopulateMappingTreeViewTree(const ActionTreeNode&, ViewNode&) const
{
    return false;
}

bool ActionTreeNode::isOwnKeywordText(QStringView text) const
{
    return sameTextNoCase(text, type);
}

bool ActionTreeNode::sameTextFolded(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
