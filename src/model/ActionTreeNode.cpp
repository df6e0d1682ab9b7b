#include "ActionTreeNode.h"

#include "OperationDescriptor.h"
#include "SimpleActionNode.h"
#include "platform/Exceptions.h"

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

void ActionTreeNode::addSubNode(const Ptr& child)
{
    if (!child)
        return;
    for (const ActionTreeNode* node = this; node; node = node->parent.lock().get()) {
        if (node == child.get())
            throw InvalidArgumentException(
                QStringLiteral("Cannot add the action node %1 under itself or one of its own sub-nodes")
                    .arg(child->getName()));
    }
    if (Ptr oldParent = child->parent.lock())
        oldParent->subNodes.removeIf([&](const Ptr& node) { return node == child; });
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

QChar* ActionTreeNode::outputRoom(QString& output, qsizetype size, QString& held, QStringView source,
                                  QStringView second)
{
    const QChar* begin = output.constData();
    const QChar* end = begin + output.capacity();
    const auto inside = [&](QStringView part) {
        return !part.isEmpty() && part.data() < end && part.data() + part.size() > begin;
    };
    if (inside(source) || inside(second))
        held = std::move(output);
    if (!output.isDetached())
        output = QString();
    output.resize(size);
    return output.data();
}

void ActionTreeNode::writeOutput(QString& output, QStringView text, QStringView second)
{
    const qsizetype size = text.size() + second.size();
    const QChar* begin = output.constData();
    const QChar* end = begin + output.capacity();
    const auto inside = [&](QStringView part) {
        return !part.isEmpty() && part.data() < end && part.data() + part.size() > begin;
    };
    if (output.isDetached() && output.capacity() >= size && !inside(text) && !inside(second)) {
        output.resize(size);
        copyChars(second, copyChars(text, output.data()));
        return;
    }
    QString fresh;
    fresh.reserve(size);
    fresh.append(text);
    fresh.append(second);
    output = std::move(fresh);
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

bool ActionTreeNode::isOwnKeywordSpelled(QStringView text) const
{
    if (text.size() != type.size())
        return false;
    if (!text.isEmpty()) {
        const char16_t a = text[0].unicode();
        const char16_t b = type[0].unicode();
        if (a < 128 && b < 128 && (a | 0x20) != (b | 0x20))
            return false;
    }
    return text.compare(type, Qt::CaseInsensitive) == 0;
}
